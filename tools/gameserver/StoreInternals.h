#pragma once
// What the files of the game server's store share: its constants and small helpers, the
// account and call types, and the database layer that lends each call a connection. Included
// only by the store's own files (GameStore.cpp and Store*.cpp).
#include <atomic>
#include <charconv>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/Crypto.h"
#include "platform/foundation/JsonUtil.h"
#include "tools/gameserver/GameStore.h"

namespace gameserver {

using nlohmann::json;
using platform::jsonutil::integerAt;

inline constexpr int64_t kNicknameCooldownSeconds = 2592000;  // 30 days
inline constexpr int64_t kUploadGrantMillis = 3600 * 1000;
// Unused upload tokens an account holds at most: a new one replaces its oldest.
inline constexpr int64_t kMaxUploadTokens = 4;
// Uploads nothing refers to are looked for at most this often (as tokens are granted).
inline constexpr int64_t kUploadSweepMillis = 60 * 1000;
inline constexpr int64_t kTopListSize = 20;
inline constexpr int64_t kUserMailType = 2;
inline constexpr size_t kMaxNicknameUnits = 20;
inline constexpr size_t kMaxUrlLength = 1024;
inline constexpr const char* kUploadBucket = "tarnel";

// 32 lower-case hex digits from the system's random source.
inline std::string randomHex() {
    std::string id = platform::crypto::uniqueId();
    std::string out;
    for (char c : id)
        if (c != '-') out += static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
    return out;
}

inline uint64_t randomNumber() {
    uint64_t v = 0;
    std::string hex = randomHex();
    std::from_chars(hex.data(), hex.data() + 16, v, 16);
    return v;
}

inline std::string randomShareCode() {
    static const char* letters = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    uint64_t v = randomNumber();
    std::string code;
    for (int i = 0; i < 8; ++i, v >>= 5) code += letters[v & 31];
    return code;
}

template <typename T>
std::optional<T> parseNumber(const std::string& text) {
    T value{};
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

inline std::string lowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

inline json parseAttachments(const std::string& text) {
    auto parsed = platform::jsonutil::parse(text);
    return parsed && parsed->is_array() ? *parsed : json::array();
}

struct GameStore::Account {
    int64_t id = 0;
    std::string uid;
    int64_t loginType = 0;
    std::string nickname, avatar;
    int64_t age = 0, gender = 0, coin = 0, diamond = 0;
    std::string pushId, sid;
    int64_t nameChangedAt = 0;
    std::string shareCode;
    // The upload of this server that the avatar shows, and the one the player last took as the
    // avatar (kept while the avatar is a picture of the content, so that it can be taken again).
    std::string avatarUpload, albumUpload;
};

// One endpoint call: its parameters and the readers that refuse a missing or malformed one.
struct GameStore::Call {
    const Params& params;
    std::string baseUrl;
    Reply refusal;
    Account account;  // the caller, for endpoints that need one
    // Uploads whose rows the call deleted: their files go once it commits.
    std::vector<std::string> unusedUploads;

    const std::string* find(const char* key) const {
        auto it = params.find(key);
        return it == params.end() ? nullptr : &it->second;
    }
    std::optional<std::string> text(const char* key) {
        const std::string* v = find(key);
        if (v && !v->empty()) return *v;
        refusal = Reply::refuse(400, std::string("缺少参数：") + key);
        return std::nullopt;
    }
    std::optional<int64_t> integer(const char* key, int64_t min = std::numeric_limits<int64_t>::min(),
                                   int64_t max = std::numeric_limits<int64_t>::max()) {
        const std::string* v = find(key);
        if (!v) {
            refusal = Reply::refuse(400, std::string("缺少参数：") + key);
            return std::nullopt;
        }
        auto n = parseNumber<int64_t>(*v);
        if (!n || *n < min || *n > max) {
            refusal = Reply::refuse(400, std::string("参数错误：") + key);
            return std::nullopt;
        }
        return n;
    }
    std::optional<uint64_t> unsignedInteger(const char* key) {
        const std::string* v = find(key);
        if (!v) {
            refusal = Reply::refuse(400, std::string("缺少参数：") + key);
            return std::nullopt;
        }
        auto n = parseNumber<uint64_t>(*v);
        if (!n) refusal = Reply::refuse(400, std::string("参数错误：") + key);
        return n;
    }
};

// The connection of the store call running on this thread; calls do not nest.
inline thread_local Database* t_storeConnection = nullptr;

// Lends an idle connection (opening one when none is idle) to the calling thread for its scope,
// taking the write lock first when asked to.
class GameStore::Connection {
public:
    Connection(const GameStore& store, bool writes) : m_store(store), m_slot(slotOfThisThread(store)) {
        if (writes) m_writing = std::unique_lock(store.m_writeMutex);
        m_db.reset(m_slot.exchange(nullptr, std::memory_order_acquire));
        if (!m_db) {
            std::lock_guard lock(store.m_poolMutex);
            if (!store.m_idle.empty()) {
                m_db = std::move(store.m_idle.back());
                store.m_idle.pop_back();
            }
        }
        if (!m_db) m_db = store.open();
        t_storeConnection = m_db.get();
    }
    ~Connection() {
        t_storeConnection = nullptr;
        Database* empty = nullptr;
        if (m_slot.compare_exchange_strong(empty, m_db.get(), std::memory_order_release)) {
            (void)m_db.release();  // the slot holds it now
            return;
        }
        std::lock_guard lock(m_store.m_poolMutex);
        m_store.m_idle.push_back(std::move(m_db));
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

private:
    static std::atomic<Database*>& slotOfThisThread(const GameStore& store) {
        thread_local const size_t index = std::hash<std::thread::id>{}(std::this_thread::get_id());
        return store.m_keptSlots[index % store.m_keptSlots.size()].db;
    }

    const GameStore& m_store;
    std::atomic<Database*>& m_slot;
    std::unique_lock<std::mutex> m_writing;
    std::unique_ptr<Database> m_db;
};

}  // namespace gameserver
