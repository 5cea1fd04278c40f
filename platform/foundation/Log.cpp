/*
 * Every logged line passes through redact(). It copies the registered secrets' spellings and the
 * split secret key names out of one shared LogState under its mutex, replaces each spelling with
 * "***", then scans identifiers for names that contain a key and masks the value after them.
 * Lasting secrets sit in a capped list with the most recent last. Scoped ones sit in a list keyed
 * by the id a ScopedSecret holds until reset. abbreviated() consults the same spellings so that a
 * cut never splits a secret, and write() uses the sink and the minimum level.
 */
#include "platform/foundation/Log.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <vector>

namespace platform {
namespace {

// The spellings are built once at registration, so redact() does not encode the value again for
// every line.
struct Secret {
    std::string value;
    std::vector<std::string> spellings;
};

// Every field is touched only under `mutex`; readers copy what they need and work on the copy
// after releasing it.
struct LogState {
    std::mutex mutex;
    std::vector<Secret> secrets;                             // oldest first
    std::vector<std::pair<uint64_t, Secret>> scopedSecrets;  // by the id of their ScopedSecret
    // Only grows and is pre-incremented, so the first id is 1 and 0 stays free to mean a
    // ScopedSecret that registered nothing.
    uint64_t lastScopedId = 0;
    std::vector<std::vector<std::string>> keys;  // parts of the secret field names
    Log::Sink sink;
};

LogState& logState() {
    // Never destroyed: a ScopedSecret may be let go of while the process exits.
    static LogState* s = new LogState;
    return *s;
}

// Atomic so that setMinimumLevel and enabled need no lock; the Debug default lets every level
// through.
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
    // Reached only for a value outside the enumerators.
    return "info";
}

bool isIdentChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool isUpper(char c) {
    return c >= 'A' && c <= 'Z';
}

char lower(char c) {
    return isUpper(c) ? char(c - 'A' + 'a') : c;
}

// The lower-cased parts of a name: split at "_" and where a lower-case letter or digit meets
// an upper-case one ("USER_SID_KEY" -> user sid key, "accessToken" -> access token).
std::vector<std::string> nameParts(std::string_view name) {
    std::vector<std::string> parts;
    std::string current;
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        // A run of capitals stays one part: "HTTPServer" gives httpserver, while "userID" gives
        // user and id.
        bool boundary = c == '_' || (isUpper(c) && i > 0 && !isUpper(name[i - 1]) && name[i - 1] != '_');
        // The clear follows the move because a moved-from string is left in an unspecified state.
        if (boundary && !current.empty()) parts.push_back(std::move(current)), current.clear();
        if (c != '_') current += lower(c);
    }
    if (!current.empty()) parts.push_back(std::move(current));
    return parts;
}

// True when the key's parts appear as a contiguous run in the name: key {session, id} matches
// user_session_id but not session_user_id.
bool containsParts(const std::vector<std::string>& name, const std::vector<std::string>& key) {
    if (key.empty() || key.size() > name.size()) return false;
    for (size_t i = 0; i + key.size() <= name.size(); ++i)
        if (std::equal(key.begin(), key.end(), name.begin() + long(i))) return true;
    return false;
}

// A backslash ends a bare value because inside a JSON string the next token would be an escaped
// quote.
bool endsBareValue(char c) {
    return c == '"' || c == '\'' || c == '&' || c == ',' || c == ';' || c == '}' || c == ']' || c == ')' || c == ' ' ||
           c == '\n' || c == '\t' || c == '\r' || c == '\\';
}

// After a secret key at `i`: a quote (plain or escaped), spaces, "=" or ":", spaces and the
// value, quoted (plain or escaped) or bare. Masks the value; returns where scanning goes on.
size_t maskValueAfterKey(std::string& line, size_t i) {
    // Returns 0 for no quote, 1 for a plain one and 2 for an escaped one, advancing `at` past it;
    // the caller picks how to find the value's end from this code.
    auto skipQuote = [&](size_t& at) {
        if (at < line.size() && line[at] == '"') return ++at, 1;
        if (at + 1 < line.size() && line[at] == '\\' && line[at + 1] == '"') return at += 2, 2;
        return 0;
    };
    auto skipSpaces = [&](size_t& at) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    };
    size_t at = i;
    skipQuote(at);
    skipSpaces(at);
    // Without "=" or ":" the name was only mentioned, not used as a key; scanning resumes just
    // after it.
    if (at >= line.size() || (line[at] != '=' && line[at] != ':')) return i;
    ++at;
    skipSpaces(at);
    int quote = skipQuote(at);
    size_t end = at;
    if (quote == 1) {  // up to the closing quote, escapes skipped
        while (end < line.size() && line[end] != '"') end += line[end] == '\\' ? 2 : 1;
        end = std::min(end, line.size());
    } else if (quote == 2) {  // up to the escaped closing quote
        end = line.find("\\\"", at);
        if (end == std::string::npos) end = line.size();
    } else {
        while (end < line.size() && !endsBareValue(line[end])) ++end;
    }
    // An empty value masks nothing.
    if (end == at) return at;
    line.replace(at, end - at, "***");
    // Scanning resumes after the inserted mask. With "token" registered, "token=abc123 x" becomes
    // "token=*** x" and 9 is returned.
    return at + 3;
}

void maskKeys(std::string& line, const std::vector<std::vector<std::string>>& keys) {
    if (keys.empty()) return;
    size_t i = 0;
    while (i < line.size()) {
        if (!isIdentChar(line[i])) {
            ++i;
            continue;
        }
        size_t start = i;
        while (i < line.size() && isIdentChar(line[i])) ++i;
        auto parts = nameParts(std::string_view(line).substr(start, i - start));
        for (const auto& key : keys) {
            if (containsParts(parts, key)) {
                // The break keeps a name that matches several keys from being masked twice.
                i = maskValueAfterKey(line, i);
                break;
            }
        }
    }
}

// The forms a value takes in a log line: as written, inside a JSON string, percent-encoded
// (spaces as %20 or +).
std::vector<std::string> spellings(const std::string& secret) {
    // Duplicates are dropped, so a value with no special characters contributes a single spelling.
    // For "ab cd/ef" the spellings are the raw text, "ab%20cd%2Fef" and "ab+cd%2Fef".
    std::vector<std::string> out{secret};
    auto add = [&](std::string s) {
        if (std::find(out.begin(), out.end(), s) == out.end()) out.push_back(std::move(s));
    };
    std::string json;
    for (unsigned char c : secret) {
        if (c == '"' || c == '\\')
            json += '\\', json += char(c);
        else if (c < 0x20)
            json += format("\\u%04x", c);
        else
            json += char(c);
    }
    add(json);
    std::string percent, plus;
    for (unsigned char c : secret) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '.' || c == '_' || c == '~';
        // Only RFC 3986 unreserved characters stay plain; every other byte becomes upper-case hex,
        // so "/" gives %2F.
        std::string escaped = plain ? std::string(1, char(c)) : format("%%%02X", c);
        percent += escaped;
        plus += c == ' ' ? std::string("+") : escaped;
    }
    add(percent);
    add(plus);
    return out;
}

// Every spelling of every registered secret, lasting and scoped. Called with the mutex held.
std::vector<std::string> allSpellings(const LogState& s) {
    std::vector<std::string> out;
    for (const auto& secret : s.secrets) out.insert(out.end(), secret.spellings.begin(), secret.spellings.end());
    for (const auto& [id, secret] : s.scopedSecrets)
        out.insert(out.end(), secret.spellings.begin(), secret.spellings.end());
    return out;
}

bool isUtf8Continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

// The state is copied under the lock and the masking runs unlocked, so a long line does not block
// registration on other threads.
std::string Log::redact(std::string_view line) {
    std::string out(line);
    std::vector<std::vector<std::string>> keys;
    std::vector<std::string> secrets;
    {
        std::lock_guard lock(logState().mutex);
        keys = logState().keys;
        secrets = allSpellings(logState());
    }
    // Longer spellings first, so that a secret inside another is not left half masked.
    std::sort(secrets.begin(), secrets.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
    for (const auto& s : secrets) {
        if (s.empty()) continue;
        // The search resumes after the inserted "***", so it cannot find the mask itself or loop
        // on it.
        for (size_t pos = out.find(s); pos != std::string::npos; pos = out.find(s, pos + 3))
            out.replace(pos, s.size(), "***");
    }
    // Runs after the literal secrets, so a value both masked by spelling and named by a key just
    // shows "***".
    maskKeys(out, keys);
    return out;
}

void Log::addSecret(const std::string& secret) {
    if (secret.size() < kMinSecretLength) return;
    std::lock_guard lock(logState().mutex);
    auto& secrets = logState().secrets;
    auto it = std::find_if(secrets.begin(), secrets.end(), [&](const auto& s) { return s.value == secret; });
    if (it != secrets.end()) {
        // Registering a value again moves it to the end, so it is the last of the list to be
        // evicted.
        std::rotate(it, it + 1, secrets.end());  // most recent last
        return;
    }
    // At kMaxSecrets the oldest entry, at the front, makes room.
    if (secrets.size() >= kMaxSecrets) secrets.erase(secrets.begin());
    secrets.push_back({secret, spellings(secret)});
}

Log::ScopedSecret::ScopedSecret(const std::string& secret) {
    if (secret.size() < kMinSecretLength) return;
    // The encoding is done before the lock is taken, which keeps the locked section short.
    auto spelled = spellings(secret);
    std::lock_guard lock(logState().mutex);
    // Each scoped entry gets a fresh id, so reset() removes exactly its own entry even when two
    // ScopedSecrets hold the same value.
    m_id = ++logState().lastScopedId;
    logState().scopedSecrets.emplace_back(m_id, Secret{secret, std::move(spelled)});
}

Log::ScopedSecret& Log::ScopedSecret::operator=(ScopedSecret&& other) noexcept {
    if (this != &other) {
        // This object's own entry is dropped before it takes over the other's id.
        reset();
        m_id = other.m_id;
        other.m_id = 0;
    }
    return *this;
}

void Log::ScopedSecret::reset() {
    if (!m_id) return;
    std::lock_guard lock(logState().mutex);
    auto& scoped = logState().scopedSecrets;
    auto it = std::find_if(scoped.begin(), scoped.end(), [&](const auto& entry) { return entry.first == m_id; });
    if (it != scoped.end()) scoped.erase(it);
    m_id = 0;
}

size_t Log::secretCount() {
    std::lock_guard lock(logState().mutex);
    return logState().secrets.size() + logState().scopedSecrets.size();
}

// With secret "secret", text "abcdefgsecretZZZ" and limit 10: the first pass finds the secret at 7
// and moves the cut there, the second finds nothing, and the result is "abcdefg... (16 bytes)".
std::string Log::abbreviated(std::string_view text, size_t limit) {
    if (text.size() <= limit) return std::string(text);
    std::vector<std::string> secrets;
    {
        std::lock_guard lock(logState().mutex);
        secrets = allSpellings(logState());
    }
    // Moving the cut before one secret may split another: repeat until the cut stands clear.
    size_t cut = limit;
    for (bool moved = true; moved && cut > 0;) {
        moved = false;
        while (cut > 0 && isUtf8Continuation(text[cut])) --cut;
        for (const auto& s : secrets) {
            if (s.size() < 2) continue;
            size_t from = cut >= s.size() - 1 ? cut - (s.size() - 1) : 0;
            // The window holds only matches that start before the cut and reach past it. A match
            // that ends at or before the cut starts before `from` and is not found.
            size_t at = text.substr(0, cut + s.size() - 1).find(s, from);
            if (at != std::string_view::npos && at < cut) {
                cut = at;
                moved = true;
            }
        }
    }
    std::string out(text.substr(0, cut));
    // The byte count is the whole text's size, not the kept part's.
    out += format("... (%zu bytes)", text.size());
    return out;
}

void Log::addSecretKey(const std::string& name) {
    // The name is stored as its parts, so "accessToken" and "ACCESS_TOKEN" register the same key
    // and the second is ignored.
    auto parts = nameParts(name);
    if (parts.empty()) return;
    std::lock_guard lock(logState().mutex);
    auto& keys = logState().keys;
    if (std::find(keys.begin(), keys.end(), parts) == keys.end()) keys.push_back(std::move(parts));
}

void Log::setSink(Sink sink) {
    std::lock_guard lock(logState().mutex);
    logState().sink = std::move(sink);
}

void Log::setMinimumLevel(LogLevel level) {
    g_minimumLevel = level;
}

bool Log::enabled(LogLevel level) {
    return level >= g_minimumLevel.load(std::memory_order_relaxed);
}

// The sink is copied under the lock and called without it. A sink that logs or calls setSink would
// otherwise deadlock on the non-recursive mutex.
void Log::write(LogLevel level, std::string_view message) {
    if (!enabled(level)) return;
    std::string line = redact(message);
    Sink sink;
    {
        std::lock_guard lock(logState().mutex);
        sink = logState().sink;
    }
    if (sink) {
        sink(level, line);
        return;
    }
    // Keeps lines from concurrent threads from interleaving on stderr.
    static std::mutex outMutex;
    std::lock_guard lock(outMutex);
    std::cerr << "[coiltrek " << levelName(level) << "] " << line << '\n';
}

std::string format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    va_list copy;
    va_copy(copy, args);
    // The first call measures the output and consumes its own copy of the arguments. The buffer
    // gets room for the terminating NUL, which is then trimmed; a negative or zero length gives
    // "".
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
