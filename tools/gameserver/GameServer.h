#pragma once
// The local game server: speaks the server's side of every game endpoint over plain HTTP on a
// loopback port, keeps its state (accounts, coins, skins, scores, mails, activities, uploads) in
// SQLite, and serves the skin pictures, the share QR code and uploaded files. Tests start it
// in-process; the program coiltrek-gameserver runs it on its own.
//
// Wire protocol (what a client speaks):
// - POST <base>/<endpoint path>, body application/x-www-form-urlencoded, UTF-8. Every request
//   carries "snake_sign": Base64(HMAC-SHA1(key, "POST&<path>&<pairs>")), the pairs being
//   "k=v" of every other parameter with unescaped values, sorted by their lower-cased text and
//   joined with "&". A missing or wrong signature is answered with code 403.
// - Replies are HTTP 200 with a JSON envelope {"code", "message", "data"}: 200 success, 401 the
//   "sid" is not the account's latest (or is unknown), 400 a missing or malformed parameter,
//   402 not enough coins, 403 a bad signature, 404 no such thing, 409 already done, 413 a body
//   too large.
// - GET <base>/res/<name>: content pictures (skins, avatars, activity, share QR code).
// - GET <base>/share: the landing page that shares link to.
// - Cloud-storage stand-in: "config/get_upload_token" grants {"token", "domain"}; POST
//   <base>/upload as multipart/form-data with the fields "token" (single use, one hour) and
//   "file" answers {"key": "<name>"} (or HTTP 4xx/5xx with {"error": "..."}); the stored object is
//   then GET <domain><key>, i.e. <base>/files/<key>. An account holds a few unused tokens at
//   most (a new one replaces its oldest). It keeps the uploads its profile shows or last showed
//   and those younger than a token, within Options::uploadQuotaBytes; others are removed.
// - Test control, only when started with Options::testControl (the program's --test-control)
//   and from loopback peers: POST <base>/__control/misbehave with the form fields "how" (none,
//   delay, http500, notjson, jsonarray, codeasstring, unauthorized, plaintext, html, nodata,
//   refused), "count" and "delay_ms" does what misbehaveNext()
//   does. It answers {"code": 200}. Without the flag the path is an unknown endpoint, so no web
//   page a player opens can make the server misbehave.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "services/net/ServerSettings.h"

namespace gameserver {

struct Options {
    std::string host = "127.0.0.1";
    int port = 0;  // 0: pick a free port
    // Database and uploaded files; empty: a fresh temporary folder. One process at a time serves
    // a folder: while it runs, a server in another process fails to start on it, and other
    // programs cannot open the database.
    std::filesystem::path dataDir;
    std::string signingKey = services::kDefaultSigningKey;
    std::filesystem::path contentDir;  // resources/server (skin images, texts); empty: found next to the sources
    bool testControl = false;          // serve the test control endpoint (see above)
    // How long a request may take to arrive, headers and body together: from its connection's
    // opening, or from the end of the previous reply plus the 5 s a kept-alive connection may
    // wait for its next request.
    int requestDeadlineMillis = 3000;
    // Room kept free on the data folder's disk for the database: uploads are refused (507, with
    // one log line until there is room again) while less is free.
    uint64_t minFreeBytes = 128 * 1024 * 1024;
    // The bytes of uploads one account keeps at once: the picture its avatar shows, the one it
    // took last (to take again), and a new one on its way. An upload beyond it is refused (507).
    uint64_t uploadQuotaBytes = 24 * 1024 * 1024;
    // Connections served at once; past seven eighths of it, each new one cuts a batch of those that
    // hold the server longest for the least (idle, receiving slowly, or long without finishing a
    // request; HttpServer.h).
    size_t maxConnections = 4096;
};

// A parameter set as it arrived in a form body (decoded).
using Params = std::map<std::string, std::string>;

// One request as the server received it.
struct RecordedRequest {
    std::string path;  // endpoint path without the leading "/", e.g. "config/config_v3_ios"
    Params params;     // every decoded form parameter, "snake_sign" included
    std::string contentType;
    std::string body;  // as it arrived
};

class GameServer {
public:
    explicit GameServer(Options options = {});
    ~GameServer();  // stops and joins
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    // Listens on its own thread; returns the bound port (0 on failure). Returns only once the
    // server accepts connections.
    int start();
    void stop();
    int port() const;
    std::string baseUrl() const;  // "http://127.0.0.1:<port>/"

    // Beyond the first seven: PlainText and Html serve the real reply under the content type
    // "text/plain" or "text/html"; NoData answers {"code": 200, "message": ""} without "data";
    // Refused answers code 403 with a message.
    enum class Misbehave {
        None,
        Delay,
        Http500,
        NotJson,
        JsonArray,
        CodeAsString,
        Unauthorized,
        PlainText,
        Html,
        NoData,
        Refused,
        Hold
    };
    // The next `count` endpoint replies misbehave (None clears). Delay waits `delayMs` and then
    // answers normally, PlainText and Html answer normally under another content type; the
    // others answer without touching any state.
    void misbehaveNext(Misbehave how, int count = 1, int delayMs = 0);
    // Hold keeps a reply back until releaseHeld() (or stop()) and then answers normally, so a
    // test orders a reply after something else without guessing a delay. A release that comes
    // before the request lets it through at once. Not offered over the control endpoint.
    int heldReplies() const;  // replies waiting now
    void releaseHeld();       // lets the replies of every Hold so far go

    // --- Helpers for tests: inspect and seed state. Accounts are named by their "uid". ---

    // The latest endpoint request, or the latest one to `path` when given.
    std::optional<RecordedRequest> lastRequest(const std::string& path = "") const;
    // Endpoint requests seen so far (signature failures included).
    int64_t requestCount() const;
    // The account's latest "sid" ("" when the account does not exist or is logged out).
    std::string sidOf(const std::string& uid) const;
    // The UserPayload that "user_api/get_user_info" would answer; null for an unknown uid.
    nlohmann::json userPayload(const std::string& uid) const;
    bool setCoins(const std::string& uid, int64_t coins);
    std::optional<int64_t> coins(const std::string& uid) const;
    // Adds a mail; `attachments` is an array of {"type": 1, "coin": n}, {"type": 2,
    // "diamond": n} or {"type": 3, "skin_id": id}. Returns the mail id (0 for an unknown uid).
    uint64_t addPublicMail(const std::string& title, const std::string& content, const nlohmann::json& attachments,
                           uint64_t addTimeMillis);
    uint64_t addUserMail(const std::string& uid, const std::string& title, const std::string& content,
                         const nlohmann::json& attachments, uint64_t addTimeMillis);
    // Credits coins earned by sharing, today.
    bool addShareReward(const std::string& uid, int64_t coins);
    // The server's wall clock: the system's plus an offset that tests move.
    int64_t nowMillis() const;
    void advanceClock(int64_t millis);

    // The "snake_sign" of a request to `path` with `params` ("snake_sign" itself is skipped).
    static std::string signature(const std::string& key, const std::string& path, const Params& params);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace gameserver
