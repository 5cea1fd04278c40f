#pragma once
// Plain-text logging to stderr with secret redaction.
#include <cstddef>
#include <cstdint>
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

    // A value that must never appear in a log line (the signing key, a session id, a token),
    // registered when it is set. It is masked wherever it stands, as written, JSON-escaped or
    // percent-encoded. The most recent kMaxSecrets values are kept; registering one again keeps it.
    // Values shorter than kMinSecretLength are too common to scrub from every line (the key net
    // still masks them where a secret key names them).
    static void addSecret(const std::string& secret);
    static constexpr size_t kMaxSecrets = 256;
    static constexpr size_t kMinSecretLength = 6;

    // A secret that belongs to one piece of work (a request's signature): masked like those of
    // addSecret for as long as this object lives, and forgotten with it. Values that every request
    // makes anew therefore neither pile up, slowing down every line, nor push out the lasting ones.
    class ScopedSecret {
    public:
        ScopedSecret() = default;
        explicit ScopedSecret(const std::string& secret);
        ScopedSecret(ScopedSecret&& other) noexcept : m_id(other.m_id) { other.m_id = 0; }
        ScopedSecret& operator=(ScopedSecret&& other) noexcept;
        ScopedSecret(const ScopedSecret&) = delete;
        ScopedSecret& operator=(const ScopedSecret&) = delete;
        ~ScopedSecret() { reset(); }
        void reset();

    private:
        uint64_t m_id = 0;
    };
    // The values every line is searched for, lasting and scoped together.
    static size_t secretCount();
    // A field name whose values are masked where the name stands as a key ("name=value",
    // "name": "value", name : value, also JSON-escaped inside a string), whatever its case and
    // also as a part of a longer name ("user_name", "nameKey"). The layer that knows the fields
    // registers them; this is the second net behind addSecret.
    static void addSecretKey(const std::string& name);
    // The line with every registered secret and the value of every secret key masked as "***".
    static std::string redact(std::string_view line);
    // A long text cut for a log line: at most `limit` bytes of its start, followed by
    // "... (<size> bytes)"; a text within the limit comes back whole. The cut splits neither a
    // UTF-8 character nor a registered secret, so redaction still masks all of every secret.
    static std::string abbreviated(std::string_view text, size_t limit);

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
