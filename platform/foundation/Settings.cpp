/*
 * Resolves named settings for Settings' typed getters. An environment variable COILTREK_<NAME>
 * wins; otherwise the value comes from settings.json, which is read lazily on the first lookup and
 * cached under a mutex. reload() empties that cache so the file is read again. Environment
 * variables are never cached, so changes to them are seen at once.
 */
#include "platform/foundation/Settings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <optional>

#include <nlohmann/json.hpp>

#include "platform/foundation/Directories.h"
#include "platform/foundation/JsonUtil.h"
#include "platform/foundation/Log.h"

namespace platform {
namespace {

struct SettingsState {
    std::mutex mutex;
    bool loaded = false;
    nlohmann::json file = nlohmann::json::object();
};

SettingsState& settingsState() {
    static SettingsState s;
    return s;
}

std::optional<nlohmann::json> lookup(const std::string& name) {
    std::string env = "COILTREK_" + name;
    // The whole name is upper-cased, so "maxItems" is looked up as COILTREK_MAXITEMS; an
    // environment value always becomes a JSON string.
    std::transform(env.begin(), env.end(), env.begin(), [](unsigned char c) { return std::toupper(c); });
    if (const char* v = std::getenv(env.c_str())) return nlohmann::json(std::string(v));
    auto& s = settingsState();
    std::lock_guard lock(s.mutex);
    if (!s.loaded) {
        // loaded is set before the file is read, so a missing, oversized or malformed file is not
        // tried again until reload(); the empty object then yields every default.
        s.loaded = true;
        std::string text;
        const auto path = Directories::config() / "settings.json";
        switch (readFileUpTo(path, text, Settings::kMaxFileBytes)) {
            case FileRead::Read: {
                auto parsed = jsonutil::parse(text);
                if (parsed && parsed->is_object())
                    s.file = std::move(*parsed);
                else
                    Log::error("settings.json is not a JSON object; using the defaults");
                break;
            }
            case FileRead::Missing:
                break;
            case FileRead::TooLarge:
                // Shifting right by 20 gives MiB: 1048576 >> 20 prints 1.
                Log::error(format("settings.json is larger than %llu MiB; using the defaults",
                                  static_cast<unsigned long long>(Settings::kMaxFileBytes >> 20)));
                break;
            case FileRead::NotAFile:
            case FileRead::Failed:
                Log::error("settings.json cannot be read or is not a regular file; using the defaults");
                break;
        }
    }
    // The file lookup uses the name exactly as given, unlike the upper-cased environment name.
    auto it = s.file.find(name);
    if (it == s.file.end()) return std::nullopt;
    return *it;
}

}  // namespace

std::string Settings::string(const std::string& name, const std::string& defaultValue) {
    auto v = lookup(name);
    return v ? jsonutil::stringValue(*v) : defaultValue;
}

std::optional<std::string> Settings::text(const std::string& name, std::string* otherType) {
    auto v = lookup(name);
    if (!v) return std::nullopt;
    // Only a JSON string counts here; an environment value always qualifies because it is stored
    // as one.
    if (v->is_string()) return v->get<std::string>();
    if (otherType) *otherType = v->type_name();
    return std::nullopt;
}

bool Settings::boolean(const std::string& name, bool defaultValue) {
    auto v = lookup(name);
    if (!v) return defaultValue;
    if (v->is_boolean()) return v->get<bool>();
    // Text is matched without regard to case, so "Yes" and "ON" give true; anything else, such as
    // "maybe", falls back to the default.
    std::string s = jsonutil::stringValue(*v);
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    if (s == "1" || s == "true" || s == "yes" || s == "on") return true;
    if (s == "0" || s == "false" || s == "no" || s == "off") return false;
    return defaultValue;
}

double Settings::number(const std::string& name, double defaultValue) {
    auto v = lookup(name);
    return v ? jsonutil::doubleValue(*v) : defaultValue;
}

std::string Settings::jsonText(const std::string& name) {
    auto v = lookup(name);
    if (!v) return {};
    // A string is returned as its contents without quotes, so an environment variable can carry
    // JSON text; any other value is serialized.
    return v->is_string() ? v->get<std::string>() : v->dump();
}

void Settings::reload() {
    auto& s = settingsState();
    std::lock_guard lock(s.mutex);
    s.loaded = false;
    // Only the file cache is dropped; the next lookup reads settings.json again.
    s.file = nlohmann::json::object();
}

}  // namespace platform
