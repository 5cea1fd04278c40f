#pragma once
// The app's durable key-value store: strings, integers, doubles and booleans kept as a JSON
// object in Directories::config()/preferences.json.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace platform {

class Preferences {
public:
    // The largest preferences file read: room for the public-mail stores of many accounts (each
    // keeps at most 1000 mails). A larger file is moved aside unread and the store starts empty;
    // the store never writes one that large.
    static constexpr uint64_t kMaxFileBytes = 64u * 1024u * 1024u;

    static Preferences& standard();

    // The stored value, or nothing when the key is absent.
    std::optional<nlohmann::json> get(const std::string& key);
    // Stores a value in memory; a null value removes the key. Written at the next
    // synchronize() or at normal exit.
    void set(const std::string& key, const nlohmann::json& value);
    void remove(const std::string& key);
    // Makes every change durable now (temporary file, fsync, rename). False on failure.
    bool synchronize();

    // Keeps the values as they stand beside the file, owner-only, in
    // preferences.json.<reason>-<millis>, and returns that file's path; nothing when they could
    // not be kept. Values already kept so under the same reason, byte for byte, are not copied
    // again: that copy's path is returned. No copy is larger than the file's limit: when the
    // values would be, the file itself (the values as last written) is moved there instead.
    std::optional<std::filesystem::path> keepCopy(const std::string& reason);

    // Forgets the in-memory copy; the next access reads the file again (as a new process would).
    void reloadForTesting();
    // The limit of the file read and written: kMaxFileBytes, or `bytes` for a test (0 restores it).
    void setMaxFileBytesForTesting(uint64_t bytes);
    std::filesystem::path path() const;

private:
    Preferences();
    ~Preferences();
    void loadLocked();

    std::mutex m_mutex;
    bool m_loaded = false;
    bool m_dirty = false;
    // False while the file in place could be neither read nor set aside.
    bool m_mayWrite = true;
    // Whether this process has said that the values are too large to be written.
    bool m_saidTooLarge = false;
    uint64_t m_maxFileBytes = kMaxFileBytes;
    // Held by pointer so that this header needs only the declaration of the JSON type.
    std::unique_ptr<nlohmann::json> m_values;
};

// Owner-only store of secrets (the device identifier): Directories::data()/keychain.json.
class Keychain {
public:
    // The largest keychain file read; it holds a few short strings. A larger one is moved aside
    // unread, like a larger preferences file.
    static constexpr uint64_t kMaxFileBytes = 1024u * 1024u;

    // A file in the keychain's place that is left as it is (not a regular file, unreadable) is
    // said once per process, however often it is read or written.
    static std::optional<std::string> get(const std::string& key);
    static bool set(const std::string& key, const std::string& value);
};

}  // namespace platform
