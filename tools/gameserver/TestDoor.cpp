/*
 * Lets tests on the loopback address make the server's next replies misbehave: delayed, held until
 * released, sent with another content type, or replaced by malformed or error bodies. serveControl
 * parses the control form and arms a mode and count through misbehaveNext. Every served request
 * then passes through misbehaveOn, which uses up one of the count through takeMisbehave. record
 * keeps the latest request overall and per path for lastRequest. m_mutex guards the shared state,
 * and the atomic m_misbehaving lets unarmed requests skip the lock.
 */
#include "tools/gameserver/TestDoor.h"

#include <chrono>
#include <cstdlib>

#include "tools/gameserver/Envelope.h"
#include "tools/gameserver/RequestSigning.h"

namespace gameserver {

using nlohmann::json;

namespace {

bool isLoopback(const std::string& address) {
    return address.rfind("127.", 0) == 0 || address == "::1" || address.rfind("::ffff:127.", 0) == 0;
}

// "hold" is not among these names, so Hold can only be armed by calling misbehaveNext directly.
std::optional<GameServer::Misbehave> misbehaveNamed(const std::string& name) {
    static const std::map<std::string, GameServer::Misbehave> names = {
        {"none", GameServer::Misbehave::None},
        {"delay", GameServer::Misbehave::Delay},
        {"http500", GameServer::Misbehave::Http500},
        {"notjson", GameServer::Misbehave::NotJson},
        {"jsonarray", GameServer::Misbehave::JsonArray},
        {"codeasstring", GameServer::Misbehave::CodeAsString},
        {"unauthorized", GameServer::Misbehave::Unauthorized},
        {"plaintext", GameServer::Misbehave::PlainText},
        {"html", GameServer::Misbehave::Html},
        {"nodata", GameServer::Misbehave::NoData},
        {"refused", GameServer::Misbehave::Refused},
    };
    auto it = names.find(name);
    if (it == names.end()) return std::nullopt;
    return it->second;
}

}  // namespace

// The lock-free check spares each request the lock when nothing is armed. The recheck under the
// lock covers another thread taking the last count meanwhile. With a count of 2, two calls get the
// mode and the third gets None.
std::pair<TestDoor::Misbehave, int> TestDoor::takeMisbehave() {
    if (!m_misbehaving.load()) return {Misbehave::None, 0};
    std::lock_guard lock(m_mutex);
    if (m_misbehave == Misbehave::None || m_count <= 0) return {Misbehave::None, 0};
    Misbehave how = m_misbehave;
    if (--m_count == 0) {
        m_misbehave = Misbehave::None;
        m_misbehaving = false;
    }
    return {how, m_delayMs};
}

// Counts every request. Returns true when it has written the whole reply. False lets normal
// handling go on, possibly deferred or with another content type.
bool TestDoor::misbehaveOn(HttpReply& res, std::string& contentType) {
    ++m_requestCount;
    auto [how, delayMs] = takeMisbehave();
    switch (how) {
        case Misbehave::None:
            return false;
        case Misbehave::Delay: {
            Deferral wait;
            // A negative delay waits 0 ms. ready turns true only on stopping, which ends the wait
            // early.
            wait.until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(delayMs, 0));
            wait.ready = [this] {
                std::lock_guard lock(m_mutex);
                return m_stopping;
            };
            res.defer = std::move(wait);
            return false;
        }
        case Misbehave::Hold: {
            std::lock_guard lock(m_mutex);
            const int64_t release = m_holdRelease;
            // m_holdRelease was m_releases + 1 when armed, so one releaseHeld frees every reply
            // held under that arming. After that release, or while stopping, replies are not held.
            // m_held, read by heldReplies, counts the replies still waiting.
            if (m_stopping || m_releases >= release) return false;
            ++m_held;
            Deferral hold;
            hold.ready = [this, release] {
                std::lock_guard lock(m_mutex);
                return m_stopping || m_releases >= release;
            };
            hold.onResume = [this] {
                std::lock_guard lock(m_mutex);
                --m_held;
            };
            res.defer = std::move(hold);
            return false;
        }
        case Misbehave::PlainText:
            contentType = "text/plain; charset=utf-8";
            return false;
        case Misbehave::Html:
            contentType = "text/html; charset=utf-8";
            return false;
        case Misbehave::Http500:
            // The status says 500 while the body is an ordinary 200 envelope.
            res.status = 500;
            res.set(envelope(200, "", json::object()), kJsonType);
            return true;
        case Misbehave::NotJson:
            res.set("<html><body>not json</body></html>", kJsonType);
            return true;
        case Misbehave::JsonArray:
            res.set("[1,2]", kJsonType);
            return true;
        case Misbehave::CodeAsString:
            res.set(R"({"code":"200","message":"","data":{}})", kJsonType);
            return true;
        case Misbehave::Unauthorized:
            res.set(envelope(401, "您的帐号已在其他设备上登录", nullptr), kJsonType);
            return true;
        case Misbehave::NoData:
            res.set(R"({"code":200,"message":""})", kJsonType);
            return true;
        case Misbehave::Refused:
            res.set(envelope(403, "操作被拒绝", nullptr), kJsonType);
            return true;
    }
    return false;
}

std::shared_ptr<const RecordedRequest> TestDoor::record(const std::string& path, Params params,
                                                        const std::string& contentType, const std::string& body) {
    auto r = std::make_shared<const RecordedRequest>(RecordedRequest{path, std::move(params), contentType, body});
    // The records these replace are let go after the lock, not under it.
    std::shared_ptr<const RecordedRequest> replaced, replacedOfPath;
    std::lock_guard lock(m_mutex);
    auto it = m_lastByPath.find(path);
    if (it == m_lastByPath.end()) {
        m_lastByPath.emplace(path, r);
    } else {
        replacedOfPath = std::exchange(it->second, r);
    }
    replaced = std::exchange(m_last, r);
    return r;
}

void TestDoor::serveControl(const HttpRequest& req, HttpReply& res) {
    if (!isLoopback(req.remoteIp)) {
        res.status = 403;
        return;
    }
    auto params = parseFormBody(req.body);
    // Gives "" for a missing key or an unparsable body. An empty "how" names no mode and gets 400.
    auto get = [&](const char* key) {
        auto it = params ? params->find(key) : Params::const_iterator();
        return params && it != params->end() ? it->second : std::string();
    };
    auto how = misbehaveNamed(get("how"));
    if (!how) {
        res.set(envelope(400, "unknown misbehaviour", nullptr), kJsonType);
        return;
    }
    // atoi gives 0 for text that is not a number. A count of 0 or less becomes 1, and delay_ms
    // becomes 0.
    int count = std::atoi(get("count").c_str());
    int delayMs = std::atoi(get("delay_ms").c_str());
    misbehaveNext(*how, count > 0 ? count : 1, delayMs);
    res.set(envelope(200, "", nullptr), kJsonType);
}

void TestDoor::misbehaveNext(Misbehave how, int count, int delayMs) {
    std::lock_guard lock(m_mutex);
    // A count of 0 or less disarms, and None always stores a count of 0. Each arming starts a new
    // hold generation.
    m_misbehave = count > 0 ? how : Misbehave::None;
    m_count = how == Misbehave::None ? 0 : count;
    m_delayMs = delayMs;
    m_holdRelease = m_releases + 1;
    m_misbehaving = m_misbehave != Misbehave::None;
}

int TestDoor::heldReplies() const {
    std::lock_guard lock(m_mutex);
    return m_held;
}

void TestDoor::releaseHeld() {
    std::lock_guard lock(m_mutex);
    ++m_releases;
}

void TestDoor::setStopping(bool stopping) {
    std::lock_guard lock(m_mutex);
    m_stopping = stopping;
}

// An empty path asks for the latest request to any path. An unseen path gives nullopt. The record
// is returned as a copy.
std::optional<RecordedRequest> TestDoor::lastRequest(const std::string& path) const {
    std::lock_guard lock(m_mutex);
    std::shared_ptr<const RecordedRequest> r = m_last;
    if (!path.empty()) {
        auto it = m_lastByPath.find(path);
        r = it == m_lastByPath.end() ? nullptr : it->second;
    }
    if (!r) return std::nullopt;
    return *r;
}

}  // namespace gameserver
