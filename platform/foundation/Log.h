#pragma once
// Plain-text logging to stderr with secret redaction.
#include <functional>
#include <string>
#include <string_view>

namespace platform {

enum class LogLevel { Debug, Info, Warning, Error };

class Log {
public:
    // Writes one line (after redaction) to the sink; stderr unless a test sink is set.
    static void write(LogLevel level, std::string_view message);
    static void debug(std::string_view m) { write(LogLevel::Debug, m); }
    static void info(std::string_view m) { write(LogLevel::Info, m); }
    static void warning(std::string_view m) { write(LogLevel::Warning, m); }
    static void error(std::string_view m) { write(LogLevel::Error, m); }

    // A value that must never appear in a log line (the signing key, for one).
    static void addSecret(const std::string& secret);
    // Masks the values of sid, access_token, token, snake_sign and every registered secret.
    static std::string redact(std::string_view line);

    // Receives every redacted line instead of stderr; an empty function restores stderr.
    using Sink = std::function<void(LogLevel, const std::string&)>;
    static void setSink(Sink sink);

    // Lines below `level` are dropped (every level is written unless set). A caller whose line
    // is costly to build asks enabled() first.
    static void setMinimumLevel(LogLevel level);
    static bool enabled(LogLevel level);
};

// printf-style formatting into a std::string.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace platform
