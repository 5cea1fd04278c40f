#pragma once
// The app's settings: environment variables COILTREK_<NAME> (upper case) override the
// settings file Directories::config()/settings.json, which overrides the built-in default.
#include <string>

namespace platform {

class Settings {
public:
    static std::string string(const std::string& name, const std::string& defaultValue);
    static bool boolean(const std::string& name, bool defaultValue);
    static double number(const std::string& name, double defaultValue);
    // Re-reads the settings file at the next access (tests change files and variables).
    static void reload();
};

}  // namespace platform
