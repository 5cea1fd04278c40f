#pragma once
// The app's settings: environment variables COILTREK_<NAME> (upper case) override the
// settings file Directories::config()/settings.json, which overrides the built-in default.
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

class Settings {
public:
    // The largest settings file read; a larger one is left alone and every setting has its
    // default (or its environment variable).
    static constexpr uint64_t kMaxFileBytes = 1024u * 1024u;

    static std::string string(const std::string& name, const std::string& defaultValue);
    // The setting when it is text: the environment variable, or a string in the file. Nothing
    // when it is not set, or when the file holds another JSON type, whose name ("null",
    // "number", ...) then goes to `otherType` (which is left alone otherwise).
    static std::optional<std::string> text(const std::string& name, std::string* otherType = nullptr);
    static bool boolean(const std::string& name, bool defaultValue);
    static double number(const std::string& name, double defaultValue);
    // A setting whose value is JSON (an object, say), as JSON text: the file's value as written,
    // or a string (the file's, or the environment variable) as the JSON text it holds; "" when
    // the setting is not set.
    static std::string jsonText(const std::string& name);
    // Re-reads the settings file at the next access (tests change files and variables).
    static void reload();
};

}  // namespace platform
