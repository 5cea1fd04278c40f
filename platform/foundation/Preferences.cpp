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

std::string sizeText(uint64_t bytes) {
    return bytes % (1024 * 1024) == 0 ? std::to_string(bytes / (1024 * 1024)) + " MiB"
                                      : std::to_string(bytes) + " bytes";
}

// A store file as read: its values, and whether it may be written over. It may not when the file
// could hold data that was neither read nor set aside (a copy or a move failed, a file that
// cannot be read): writing would lose it.
struct LoadedFile {
    json values = json::object();
    bool mayReplace = true;
};

// How a store sets a corrupt file aside. The preferences are read once per process and keep the
// file in place until they write; the keychain reads its file at every access, so a corrupt one
// left in place would be set aside again by each of them.
enum class CorruptFile { Copy, Move };

// Reads a JSON object file of at most `maxBytes`. A missing file gives an empty object. A broken
// one is set aside and also gives an empty object: copied (or moved, as `corrupt` says) to
// <name>.corrupt-<millis> when it is within the limit, moved unread to <name>.too-large-<millis>
// when it is above it (a copy of a file of any size could fill the disk, and no store of ours
// grows that large by itself). Every outcome but a good or missing file logs one line; with
// `said`, a file that stays in place (not a regular file, or one that could not be read or set
// aside) is said only while *said is false, which it then becomes, and a good or missing file
// makes it false again.
LoadedFile loadObjectFile(const fs::path& path, const char* what, uint64_t maxBytes, CorruptFile corrupt,
                          bool* said = nullptr) {
    removeLeftoverTemporaries(path.parent_path(), path.filename().string());
    LoadedFile loaded;
    bool quiet = false;
    if (said) {
        quiet = *said;
        *said = true;
    }
    auto stays = [&](const std::string& line) {
        if (!quiet) Log::error(line);
    };
    std::string text;
    const FileRead read = readFileUpTo(path, text, maxBytes);
    if (read == FileRead::Missing) {
        if (said) *said = false;
        return loaded;
    }
    // Something else in the file's place holds nothing to keep, and copying it aside would read it.
    if (read == FileRead::NotAFile) {
        stays(format("%s file %s is not a regular file; started empty", what, path.c_str()));
        return loaded;
    }
    if (said) *said = false;
    if (read == FileRead::Read) {
        auto v = jsonutil::parse(text);
        if (v && v->is_object()) {
            loaded.values = std::move(*v);
            return loaded;
        }
    }
    const std::string millis = std::to_string(Clock::current().wallMillis());
    std::error_code ec;
    if (read == FileRead::TooLarge) {
        fs::path aside = path;
        aside += ".too-large-" + millis;
        fs::rename(path, aside, ec);
        if (!ec) {
            Log::error(format("%s file %s is larger than %s; moved it unread to %s and started empty", what,
                              path.c_str(), sizeText(maxBytes).c_str(), aside.c_str()));
        } else {
            loaded.mayReplace = false;
            if (said) *said = true;
            stays(
                format("%s file %s is larger than %s and cannot be moved aside (%s); started empty and "
                       "leave the file as it is",
                       what, path.c_str(), sizeText(maxBytes).c_str(), ec.message().c_str()));
        }
        return loaded;
    }
    if (read == FileRead::Failed) {
        loaded.mayReplace = false;
        if (said) *said = true;
        stays(format("%s file %s cannot be read; started empty and leave the file as it is", what, path.c_str()));
        return loaded;
    }
    fs::path aside = path;
    aside += ".corrupt-" + millis;
    if (corrupt == CorruptFile::Move) {
        fs::rename(path, aside, ec);
        if (!ec) {
            Log::error(
                format("%s file %s is corrupt; moved it to %s and started empty", what, path.c_str(), aside.c_str()));
            return loaded;
        }
    } else if (fs::copy_file(path, aside, fs::copy_options::overwrite_existing, ec) && !ec) {
        Log::error(
            format("%s file %s is corrupt; kept a copy at %s and started empty", what, path.c_str(), aside.c_str()));
        return loaded;
    }
    loaded.mayReplace = false;
    if (said) *said = true;
    stays(format("%s file %s is corrupt and could not be set aside (%s); started empty and leave the file as it is",
                 what, path.c_str(), ec.message().c_str()));
    return loaded;
}

// The keychain's file, read. The keychain reads it at every access: trouble that leaves the file
// in place is said once per process, not by each access.
LoadedFile loadKeychain(const fs::path& path) {
    static std::mutex mutex;
    static std::string saidFor;  // the file whose trouble was said, while it lasts
    std::lock_guard lock(mutex);
    bool said = saidFor == path.string();
    LoadedFile loaded = loadObjectFile(path, "keychain", Keychain::kMaxFileBytes, CorruptFile::Move, &said);
    saidFor = said ? path.string() : std::string();
    return loaded;
}

// A file of `folder` whose name begins with `prefix` and that holds exactly `text`.
std::optional<fs::path> fileHolding(const fs::path& folder, const std::string& prefix, const std::string& text) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename().string().rfind(prefix, 0) != 0) continue;
        std::error_code statError;
        if (!fs::is_regular_file(it->symlink_status(statError)) || it->file_size(statError) != text.size() || statError)
            continue;
        std::string held;
        if (readFileUpTo(it->path(), held, text.size()) == FileRead::Read && held == text) return it->path();
    }
    return std::nullopt;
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
    LoadedFile loaded = loadObjectFile(path(), "preferences", m_maxFileBytes, CorruptFile::Copy);
    *m_values = std::move(loaded.values);
    m_mayWrite = loaded.mayReplace;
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
    // The file in place could not be read nor set aside: it is left as it is (said at the load).
    if (!m_mayWrite) return false;
    const std::string text = m_values->dump(1, '\t', false, json::error_handler_t::replace);
    // Written, it would be refused at the next start: the last good file stays instead. Every
    // write of the process would be refused alike, and is not said again.
    if (text.size() > m_maxFileBytes) {
        if (!m_saidTooLarge)
            Log::error(format("preferences of %zu bytes are over the file's limit of %s; not written (said once)",
                              text.size(), sizeText(m_maxFileBytes).c_str()));
        m_saidTooLarge = true;
        return false;
    }
    if (!writeFileAtomically(path(), text)) {
        Log::error(format("could not write preferences to %s", path().c_str()));
        return false;
    }
    m_dirty = false;
    return true;
}

std::optional<fs::path> Preferences::keepCopy(const std::string& reason) {
    std::lock_guard lock(m_mutex);
    loadLocked();
    const std::string prefix = path().filename().string() + "." + reason + "-";
    fs::path copy = path().parent_path() / (prefix + std::to_string(Clock::current().wallMillis()));
    const std::string text = m_values->dump(1, '\t', false, json::error_handler_t::replace);
    if (text.size() > m_maxFileBytes) {
        // Such a copy would be refused when read, and could fill the disk: the file, read within
        // the limit, is moved there instead. The values are written again once they fit.
        std::error_code ec;
        fs::rename(path(), copy, ec);
        if (ec) return std::nullopt;
        return copy;
    }
    if (auto kept = fileHolding(path().parent_path(), prefix, text)) return kept;
    if (!writeFileAtomically(copy, text)) return std::nullopt;
    return copy;
}

void Preferences::reloadForTesting() {
    std::lock_guard lock(m_mutex);
    m_loaded = false;
    m_dirty = false;
    m_mayWrite = true;
    m_saidTooLarge = false;
    *m_values = json::object();
}

void Preferences::setMaxFileBytesForTesting(uint64_t bytes) {
    std::lock_guard lock(m_mutex);
    m_maxFileBytes = bytes ? bytes : kMaxFileBytes;
}

std::optional<std::string> Keychain::get(const std::string& key) {
    json all = loadKeychain(Directories::data() / "keychain.json").values;
    auto it = all.find(key);
    if (it == all.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

bool Keychain::set(const std::string& key, const std::string& value) {
    fs::path p = Directories::data() / "keychain.json";
    LoadedFile loaded = loadKeychain(p);
    if (!loaded.mayReplace) return false;
    loaded.values[key] = value;
    const std::string text = loaded.values.dump(1, '\t', false, json::error_handler_t::replace);
    if (text.size() > kMaxFileBytes) {
        Log::error(format("keychain of %zu bytes would be over the file's limit; not written", text.size()));
        return false;
    }
    return writeFileAtomically(p, text, 0600);
}

}  // namespace platform
