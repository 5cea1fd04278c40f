#pragma once
// The app's durable key-value store: strings, integers, doubles and booleans kept as a JSON
// object in Directories::config()/preferences.json.
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace platform {

class Preferences {
public:
    static Preferences& standard();

    // The stored value, or nothing when the key is absent.
    std::optional<nlohmann::json> get(const std::string& key);
    // Stores a value in memory; a null value removes the key. Written at the next
    // synchronize() or at normal exit.
    void set(const std::string& key, const nlohmann::json& value);
    void remove(const std::string& key);
    // Makes every change durable now (temporary file, fsync, rename). False on failure.
    bool synchronize();

    // Forgets the in-memory copy; the next access reads the file again (as a new process would).
    void reloadForTesting();
    std::filesystem::path path() const;

private:
    Preferences();
    ~Preferences();
    void loadLocked();

    std::mutex m_mutex;
    bool m_loaded = false;
    bool m_dirty = false;
    // Held by pointer so that this header needs only the declaration of the JSON type.
    std::unique_ptr<nlohmann::json> m_values;
};

// Owner-only store of secrets (the device identifier): Directories::data()/keychain.json.
class Keychain {
public:
    static std::optional<std::string> get(const std::string& key);
    static bool set(const std::string& key, const std::string& value);
};

}  // namespace platform
