#include "platform/foundation/Log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <vector>

namespace platform {
namespace {

struct LogState {
    std::mutex mutex;
    std::vector<std::string> secrets;
    Log::Sink sink;
};

LogState& state() {
    static LogState s;
    return s;
}

std::atomic<LogLevel> g_minimumLevel{LogLevel::Debug};

const char* levelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug:
            return "debug";
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "info";
}

bool isIdentChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool endsValue(char c) {
    return c == '"' || c == '&' || c == ',' || c == '}' || c == ' ' || c == '\n' || c == '\t' || c == '\r';
}

// Masks the value after `name` when it stands as a key: name=value, "name":"value",
// "name" : value or name: value.
void maskKey(std::string& line, std::string_view name) {
    size_t pos = 0;
    while ((pos = line.find(name, pos)) != std::string::npos) {
        size_t after = pos + name.size();
        bool boundaryBefore = pos == 0 || !isIdentChar(line[pos - 1]);
        if (!boundaryBefore || (after < line.size() && isIdentChar(line[after]))) {
            pos = after;
            continue;
        }
        size_t i = after;
        if (i < line.size() && line[i] == '"') ++i;
        while (i < line.size() && line[i] == ' ') ++i;
        if (i >= line.size() || (line[i] != '=' && line[i] != ':')) {
            pos = after;
            continue;
        }
        bool colon = line[i] == ':';
        ++i;
        if (colon)
            while (i < line.size() && line[i] == ' ') ++i;
        if (i < line.size() && line[i] == '"') ++i;
        size_t valueEnd = i;
        while (valueEnd < line.size() && !endsValue(line[valueEnd])) ++valueEnd;
        if (valueEnd > i) line.replace(i, valueEnd - i, "***");
        pos = i + 3;
    }
}

}  // namespace

std::string Log::redact(std::string_view line) {
    std::string out(line);
    for (std::string_view key : {"sid", "access_token", "token", "upload_token", "snake_sign"}) maskKey(out, key);
    std::vector<std::string> secrets;
    {
        std::lock_guard lock(state().mutex);
        secrets = state().secrets;
    }
    for (const auto& s : secrets) {
        if (s.empty()) continue;
        for (size_t pos = out.find(s); pos != std::string::npos; pos = out.find(s, pos + 3)) {
            out.replace(pos, s.size(), "***");
        }
    }
    return out;
}

void Log::addSecret(const std::string& secret) {
    if (secret.empty()) return;
    std::lock_guard lock(state().mutex);
    for (const auto& s : state().secrets)
        if (s == secret) return;
    state().secrets.push_back(secret);
}

void Log::setSink(Sink sink) {
    std::lock_guard lock(state().mutex);
    state().sink = std::move(sink);
}

void Log::setMinimumLevel(LogLevel level) {
    g_minimumLevel = level;
}

bool Log::enabled(LogLevel level) {
    return level >= g_minimumLevel.load(std::memory_order_relaxed);
}

void Log::write(LogLevel level, std::string_view message) {
    if (!enabled(level)) return;
    std::string line = redact(message);
    Sink sink;
    {
        std::lock_guard lock(state().mutex);
        sink = state().sink;
    }
    if (sink) {
        sink(level, line);
        return;
    }
    static std::mutex outMutex;
    std::lock_guard lock(outMutex);
    std::cerr << "[coiltrek " << levelName(level) << "] " << line << '\n';
}

std::string format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string out;
    if (n > 0) {
        out.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(out.data(), out.size(), fmt, args);
        out.resize(static_cast<size_t>(n));
    }
    va_end(args);
    return out;
}

}  // namespace platform
