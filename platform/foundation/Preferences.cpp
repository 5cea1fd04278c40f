#include "platform/foundation/Preferences.h"

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Directories.h"
#include "platform/foundation/JsonUtil.h"
#include "platform/foundation/Log.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace platform {
namespace {

// Reads a JSON object file. A missing file gives an empty object; a broken one is set
// aside (copied to <name>.corrupt-<millis>) and also gives an empty object.
json loadObjectFile(const fs::path& path, const char* what) {
    removeLeftoverTemporaries(path.parent_path(), path.filename().string());
    std::error_code ec;
    if (!fs::exists(path, ec)) return json::object();
    // Something else in the file's place holds nothing to keep, and copying it aside would read it.
    if (!fs::is_regular_file(path, ec)) {
        Log::error(format("%s file %s is not a regular file; started empty", what, path.c_str()));
        return json::object();
    }
    std::string text;
    if (readFile(path, text)) {
        auto v = jsonutil::parse(text);
        if (v && v->is_object()) return std::move(*v);
    }
    fs::path aside = path;
    aside += ".corrupt-" + std::to_string(Clock::current().wallMillis());
    fs::copy_file(path, aside, fs::copy_options::overwrite_existing, ec);
    Log::error(format("%s file %s is unreadable or corrupt; kept a copy at %s and started empty", what, path.c_str(),
                      aside.c_str()));
    return json::object();
}

void flushAtExit() {
    Preferences::standard().synchronize();
}

}  // namespace

Preferences& Preferences::standard() {
    static Preferences* prefs = [] {
        std::atexit(flushAtExit);
        return new Preferences();
    }();
    return *prefs;
}

Preferences::Preferences() : m_values(std::make_unique<json>(json::object())) {}

Preferences::~Preferences() = default;

fs::path Preferences::path() const {
    return Directories::config() / "preferences.json";
}

void Preferences::loadLocked() {
    if (m_loaded) return;
    *m_values = loadObjectFile(path(), "preferences");
    m_loaded = true;
    m_dirty = false;
}

std::optional<json> Preferences::get(const std::string& key) {
    std::lock_guard lock(m_mutex);
    loadLocked();
    auto it = m_values->find(key);
    if (it == m_values->end()) return std::nullopt;
    return *it;
}

void Preferences::set(const std::string& key, const json& value) {
    std::lock_guard lock(m_mutex);
    loadLocked();
    if (value.is_null())
        m_values->erase(key);
    else
        (*m_values)[key] = value;
    m_dirty = true;
}

void Preferences::remove(const std::string& key) {
    set(key, nullptr);
}

bool Preferences::synchronize() {
    std::lock_guard lock(m_mutex);
    if (!m_loaded || !m_dirty) return true;
    if (!writeFileAtomically(path(), m_values->dump(1, '\t', false, json::error_handler_t::replace))) {
        Log::error(format("could not write preferences to %s", path().c_str()));
        return false;
    }
    m_dirty = false;
    return true;
}

void Preferences::reloadForTesting() {
    std::lock_guard lock(m_mutex);
    m_loaded = false;
    m_dirty = false;
    *m_values = json::object();
}

std::optional<std::string> Keychain::get(const std::string& key) {
    json all = loadObjectFile(Directories::data() / "keychain.json", "keychain");
    auto it = all.find(key);
    if (it == all.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

bool Keychain::set(const std::string& key, const std::string& value) {
    fs::path p = Directories::data() / "keychain.json";
    json all = loadObjectFile(p, "keychain");
    all[key] = value;
    return writeFileAtomically(p, all.dump(1, '\t', false, json::error_handler_t::replace), 0600);
}

}  // namespace platform
