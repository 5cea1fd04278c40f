#pragma once
// What the local server offers tests (GameServer's misbehaviours, held replies and the records of
// the requests it saw), and the control endpoint that opens them to a test in another process.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "tools/gameserver/GameServer.h"
#include "tools/gameserver/HttpReply.h"
#include "tools/gameserver/HttpRequest.h"

namespace gameserver {

class TestDoor {
public:
    using Misbehave = GameServer::Misbehave;

    // Answers a misbehaving reply and returns true, or returns false when the request is to be
    // served normally: at once, once the deferral left in `res` ends, or under the content type
    // left in `contentType`. Counts the request.
    bool misbehaveOn(HttpReply& res, std::string& contentType);
    // Keeps the request for the test helpers and hands the record back.
    std::shared_ptr<const RecordedRequest> record(const std::string& path, Params params,
                                                  const std::string& contentType, const std::string& body);
    // The control endpoint (from loopback peers only).
    void serveControl(const HttpRequest& req, HttpReply& res);

    void misbehaveNext(Misbehave how, int count, int delayMs);
    int heldReplies() const;
    void releaseHeld();
    // While stopping, a delay or a hold ends at once and no new one begins.
    void setStopping(bool stopping);
    std::optional<RecordedRequest> lastRequest(const std::string& path) const;
    int64_t requestCount() const { return m_requestCount; }

private:
    // Takes one misbehaviour off the queue, if any is due.
    std::pair<Misbehave, int> takeMisbehave();

    mutable std::mutex m_mutex;  // guards the fields below
    bool m_stopping = false;
    Misbehave m_misbehave = Misbehave::None;
    int m_count = 0;
    int m_delayMs = 0;
    int m_held = 0;
    int64_t m_releases = 0;     // releaseHeld() calls so far
    int64_t m_holdRelease = 0;  // the count of releases that lets the replies of the latest Hold go
    // Records are shared, not copied: one per request, kept as the latest and the latest of its path.
    std::shared_ptr<const RecordedRequest> m_last;
    std::map<std::string, std::shared_ptr<const RecordedRequest>, std::less<>> m_lastByPath;
    std::atomic<bool> m_misbehaving{false};  // whether a misbehaviour may be due: spares the lock
    std::atomic<int64_t> m_requestCount{0};
};

}  // namespace gameserver
