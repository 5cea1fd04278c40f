/*
 * Runs the game server on top of an Impl that owns the options, the data folder, the GameStore and
 * the HttpServer. start() makes the store once (data folder, content, database) and then a server
 * that calls two things: policy(), before a body is read, and route(), which answers by method and
 * path. route() sends POSTs to the test door, the upload or the form endpoints, and GETs to
 * pictures, uploaded files or the share page; any exception becomes a 500 envelope. serverMutex
 * lets the QR drawing thread and releaseHeld() wake the server while stop() takes it away. The
 * test helpers pass through to the store or the door, and answer empty while there is no store.
 */
#include "tools/gameserver/GameServer.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>
#include <utility>

#include "platform/foundation/Directories.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/JsonUtil.h"
#include "platform/foundation/Log.h"
#include "platform/net/UploadClient.h"
#include "services/util/StringUtils.h"
#include "tools/gameserver/Envelope.h"
#include "tools/gameserver/GameStore.h"
#include "tools/gameserver/HttpServer.h"
#include "tools/gameserver/QrCodes.h"
#include "tools/gameserver/RequestSigning.h"
#include "tools/gameserver/TestDoor.h"

#ifndef COILTREK_GAMESERVER_CONTENT_DIR
#define COILTREK_GAMESERVER_CONTENT_DIR "resources/server"
#endif

namespace gameserver {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The client sends files up to UploadClient::kMaxFileBytes; the body adds the form's fields and
// boundaries around the file.
constexpr size_t kMaxUploadFileBytes = platform::net::UploadClient::kMaxFileBytes;
// The extra 64 KiB leaves room for the form's other fields and the multipart boundaries around a
// file of the largest size.
constexpr size_t kMaxUploadBytes = kMaxUploadFileBytes + 64 * 1024;
// A form body of an endpoint above this is answered 413.
constexpr size_t kMaxFormBytes = 8 * 1024;
constexpr const char* kTooLarge = "请求内容过大";
// How long a share QR code's fetch waits for its drawing.
constexpr auto kQrWait = std::chrono::seconds(10);

// An upload's failure: the storage's "error", and the envelope's code and message beside it.
std::string uploadFailure(int status, const std::string& error) {
    return platform::jsonutil::dump({{"error", error}, {"code", status}, {"message", error}});
}

// The media type of a Content-Type value, lower-cased, without parameters or spaces.
std::string mediaType(const std::string& contentType) {
    // With no ';', find gives npos and the whole value is kept: "Multipart/Form-Data; boundary=x"
    // becomes "multipart/form-data".
    std::string type = contentType.substr(0, contentType.find(';'));
    std::string out;
    for (char c : type)
        if (c != ' ' && c != '\t') out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return out;
}

}  // namespace

struct GameServer::Impl {
    Options options;
    fs::path dataDir;
    bool ownsDataDir = false;
    std::unique_ptr<GameStore> store;
    std::mutex serverMutex;  // guards `server` for threads that only wake it
    std::unique_ptr<HttpServer> server;
    std::atomic<bool> lowOnRoom{false};  // uploads refused for room, said once
    std::atomic<int> port{0};
    std::atomic<int64_t> clockOffset{0};

    TestDoor door;

    // The offset is moved only by advanceClock(), so tests shift the server's time while the
    // system clock runs on.
    int64_t nowMillis() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count() +
               clockOffset.load();
    }

    std::string baseUrl() const {
        // An IPv6 literal goes in brackets.
        std::string host = options.host.find(':') == std::string::npos ? options.host : "[" + options.host + "]";
        return "http://" + host + ":" + std::to_string(port.load()) + "/";
    }

    std::string baseUrlFor(const HttpRequest& req) const {
        // Links in replies use the Host the client reached the server by, when the store accepts
        // it as an authority, and fall back to the configured host otherwise.
        return GameStore::validAuthority(req.host) ? "http://" + req.host + "/" : baseUrl();
    }

    void serveEndpoint(HttpRequest& req, HttpReply& res, const std::string& path) {
        std::string replyType = kJsonType;
        // On a first pass the door may answer itself or defer the reply. A resumed pass skips it,
        // so the real reply goes out after a delay or hold.
        if (!req.resumed && (door.misbehaveOn(res, replyType) || res.defer)) return;
        auto reply = [&](int64_t code, const std::string& message, json data = nullptr) {
            res.set(envelope(code, message, std::move(data)), replyType);
        };
        // Only an unknown endpoint also sets the HTTP status; every other outcome keeps HTTP 200
        // and carries its code in the envelope alone.
        if (!store->hasEndpoint(path)) {
            res.status = 404;
            return reply(404, "接口不存在");
        }
        const std::string& contentType = req.contentType;
        if (mediaType(contentType) != "application/x-www-form-urlencoded")
            return reply(400, "请求格式错误：需要表单编码");
        if (req.body.size() > kMaxFormBytes) return reply(413, kTooLarge);
        auto params = parseFormBody(req.body);
        if (!params) return reply(400, "请求格式错误");
        // Recorded before the signature check, so failed signatures are counted and kept too;
        // sentParams refer to the recorded copy.
        auto recorded = door.record(path, std::move(*params), contentType, req.body);
        const Params& sentParams = recorded->params;
        if (!verifyRequest(options.signingKey, path, sentParams)) return reply(403, "签名校验失败");
        if (auto key = unreadableParameter(sentParams)) {
            // The name goes into the message only when it has a nonzero UTF-16 length and no NUL;
            // otherwise a generic word for a parameter name stands in.
            bool nameReadable = StringUtils::utf16Length(*key) && key->find('\0') == std::string::npos;
            return reply(400,
                         "参数错误：" + (nameReadable ? *key : std::string("参数名")) + "含有空字符或无效的UTF-8编码");
        }
        Reply r = store->handle(path, sentParams, baseUrlFor(req));
        reply(r.code, r.message, std::move(r.data));
    }

    void serveUpload(HttpRequest& req, HttpReply& res) {
        auto fail = [&](int status, const std::string& error) {
            res.status = status;
            res.set(uploadFailure(status, error), kJsonType);
        };
        if (mediaType(req.contentType) != "multipart/form-data" || req.malformed)
            return fail(400, "multipart/form-data expected");
        if (!req.fields.count("token") || !req.file) return fail(400, "the fields token and file are required");
        // An empty path means the file part was not written to disk.
        if (req.file->path.empty()) return fail(500, "cannot store the file");
        std::string error;
        int status = 500;
        auto key = store->storeUploadFile(req.fields["token"], req.file->path, error, status);
        // Taken by the store, or refused: either way the spooled file is gone before the answer,
        // so a refused upload holds no room once it is answered.
        if (!key) ::unlink(req.file->path.c_str());
        // Cleared in both cases, since the file is now either the store's or removed.
        req.file->path.clear();
        if (!key) return fail(status, error);
        res.set(platform::jsonutil::dump({{"key", *key}}), kJsonType);
    }

    // Free bytes on the data folder's disk (the most there can be, when the system cannot say).
    uint64_t freeBytes() const {
        struct statvfs info {};
        if (::statvfs(dataDir.c_str(), &info) != 0) return UINT64_MAX;
        // f_bavail counts the blocks free to unprivileged processes, and f_frsize is the size of
        // each block.
        return static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
    }

    // Whether `more` bytes may still be written for an upload; says once when not.
    bool roomFor(uint64_t more) {
        const uint64_t free = freeBytes();
        // free is compared with the floor first, so the subtraction cannot wrap. With a 128 MiB
        // floor, 200 MiB free and 100 MiB asked, 72 < 100 and the upload is refused.
        if (free >= options.minFreeBytes && free - options.minFreeBytes >= more) {
            lowOnRoom = false;
            return true;
        }
        // exchange() returns the old value, so only the first refusal after a time with room logs;
        // a later success resets the flag.
        if (!lowOnRoom.exchange(true))
            platform::Log::error("gameserver: uploads refused: " + dataDir.string() + " has " +
                                 std::to_string(free / (1024 * 1024)) + " MiB free, and " +
                                 std::to_string(options.minFreeBytes / (1024 * 1024)) +
                                 " MiB are kept for the database (said once until there is room again)");
        return false;
    }

    void servePicture(const std::string& name, const HttpRequest& req, HttpReply& res) {
        res.contentType = "image/png";
        // Content images are served by pointer into the store, not copied into the reply.
        if (const std::string* bytes = store->contentImage(name)) {
            res.staticBody = bytes;
            return;
        }
        std::shared_ptr<const std::string> png;
        QrCodes& codes = store->qrCodes();
        // A share QR code is drawn on the codes' own thread; this request waits for it parked.
        const QrCodes::Found found = req.resumed
                                         ? (png = codes.kept(name), png ? QrCodes::Found::Kept : QrCodes::Found::Busy)
                                         : codes.find(name, png);
        switch (found) {
            case QrCodes::Found::Kept:
                res.sharedBody = std::move(png);
                return;
            case QrCodes::Found::Queued: {
                Deferral wait;
                wait.until = std::chrono::steady_clock::now() + kQrWait;
                // codes is held by reference and name by value; the check runs when setOnDrawn's
                // callback wakes the server.
                wait.ready = [&codes, name] { return codes.kept(name) != nullptr; };
                res.defer = std::move(wait);
                return;
            }
            case QrCodes::Found::Busy:
                // The reply is reset so the image/png type set above does not go out with the 503.
                res = HttpReply();
                res.status = 503;
                res.headers.emplace_back("Retry-After", "1");
                return;
            case QrCodes::Found::Unknown:
                break;
        }
        res = HttpReply();
        res.status = 404;
    }

    void serveFile(const std::string& key, HttpReply& res) {
        auto file = store->uploadedFile(key);
        // O_NONBLOCK keeps the open of a FIFO from blocking; anything other than a regular file is
        // then answered 404.
        platform::FileDescriptor fd(file ? ::open(file->c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK) : -1);
        struct stat info {};
        if (!fd || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
            res.status = 404;
            return;
        }
        // Streamed from the file as the client reads, never held whole.
        res.file = std::move(fd);
        res.fileBytes = static_cast<uint64_t>(info.st_size);
        res.headers.emplace_back("X-Content-Type-Options", "nosniff");
        // The key matched the uploaded regex, so it ends in png, jpg or bin; bin is served as
        // octet-stream.
        const std::string ext = key.substr(key.size() - 3);
        res.contentType = ext == "png" ? "image/png" : ext == "jpg" ? "image/jpeg" : "application/octet-stream";
    }

    // Asked before the body is read; every request other than an upload may send at most 8 KiB.
    BodyPolicy policy(const HttpRequest& req) {
        BodyPolicy p;
        p.maxBytes = kMaxFormBytes;
        if (req.method == "POST" && req.path == "/upload") {
            // The file goes to disk as it comes, once its token is good; only a few small
            // fields are held.
            p.maxBytes = kMaxUploadBytes;
            p.multipart = true;
            p.fileField = "file";
            p.spoolDir = dataDir / "files";
            p.maxFileBytes = kMaxUploadFileBytes;
            p.tokenField = "token";
            p.tokenGood = [this](const std::string& token) { return store->uploadGrantLive(token); };
            // While the file arrives, room() asks only that free space stay above the floor;
            // refuse is set before that if a file of the largest size would not fit.
            p.room = [this] { return roomFor(0); };
            p.refuse = !roomFor(kMaxUploadFileBytes);
        }
        return p;
    }

    // The one answer to a body the HTTP front refused (see BodyRefusal).
    void answerRefused(const HttpRequest& req, HttpReply& res) {
        switch (req.refused) {
            case BodyRefusal::TooLarge:
                res.status = 413;
                return res.set(
                    req.path == "/upload" ? uploadFailure(413, kTooLarge) : envelope(413, kTooLarge, nullptr),
                    kJsonType);
            case BodyRefusal::Unauthorized:
                res.status = 401;
                return res.set(uploadFailure(401, "invalid or expired upload token"), kJsonType);
            case BodyRefusal::NoRoom:
                // Below the floor this is said by roomFor(); with nothing left at all, the disk is full.
                if (freeBytes() < 1024 * 1024) store->noteDiskFull("an upload");
                res.status = 507;
                return res.set(uploadFailure(507, "no room to store the file"), kJsonType);
            case BodyRefusal::None:
                break;
        }
    }

    void route(HttpRequest& req, HttpReply& res) {
        // Built once. Picture names allow only letters, digits, '_', '.' and '-'; file keys are 32
        // lowercase hex digits and an extension.
        static const std::regex picture(R"(/res/([A-Za-z0-9_.\-]+))");
        static const std::regex uploaded(R"(/files/([0-9a-f]{32}\.(png|jpg|bin)))");
        try {
            // A body the HTTP front refused is answered before any routing.
            if (req.refused != BodyRefusal::None) return answerRefused(req, res);
            std::smatch m;
            if (req.method == "POST") {
                // Without testControl this path falls through to serveEndpoint and is answered as
                // an unknown endpoint.
                if (options.testControl && req.path == "/__control/misbehave") return door.serveControl(req, res);
                if (req.path == "/upload") return serveUpload(req, res);
                // "/" alone falls through to 404.
                if (req.path.size() > 1 && req.path[0] == '/') return serveEndpoint(req, res, req.path.substr(1));
            } else if (req.method == "GET") {
                if (std::regex_match(req.path, m, picture)) return servePicture(m[1].str(), req, res);
                if (std::regex_match(req.path, m, uploaded)) return serveFile(m[1].str(), res);
                if (req.path == "/share") {
                    res.staticBody = &store->sharePage();
                    res.contentType = "text/html; charset=utf-8";
                    return;
                }
            }
            res.status = 404;
        } catch (const std::exception& e) {
            platform::Log::error(std::string("gameserver: a request failed: ") + e.what());
            // The reply is reset so nothing set before the throw goes out with the 500.
            res = HttpReply();
            res.status = 500;
            res.set(envelope(500, "服务器内部错误", nullptr), kJsonType);
        }
    }
};

GameServer::GameServer(Options options) : m_impl(std::make_unique<Impl>()) {
    m_impl->options = std::move(options);
    // The signing key is handed to the log as a secret.
    platform::Log::addSecret(m_impl->options.signingKey);
}

GameServer::~GameServer() {
    // stop() runs first, so no request is being served when the store goes.
    stop();
    // The store's drawing thread ends with it, while the server it wakes is still here to ask.
    m_impl->store.reset();
    if (m_impl->ownsDataDir) {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing in the destructor.
        fs::remove_all(m_impl->dataDir, ec);
    }
}

int GameServer::start() {
    Impl& d = *m_impl;
    // A server already running returns its port unchanged.
    if (d.server) return d.port;
    // The store outlives stop(), so starting again keeps the data and the database.
    if (!d.store) {
        if (d.options.dataDir.empty()) {
            // mkdtemp replaces the XXXXXX in place, writing through data() into the string.
            std::string pattern = (fs::temp_directory_path() / "coiltrek-gameserver-XXXXXX").string();
            if (!::mkdtemp(pattern.data())) {
                platform::Log::error("gameserver: cannot make a temporary data folder");
                return 0;
            }
            d.dataDir = pattern;
            d.ownsDataDir = true;
        } else {
            d.dataDir = d.options.dataDir;
        }
        fs::path contentDir =
            d.options.contentDir.empty() ? fs::path(COILTREK_GAMESERVER_CONTENT_DIR) : d.options.contentDir;
        std::string error;
        auto content = Content::load(contentDir, error);
        if (!content) {
            platform::Log::error("gameserver: content: " + error);
            return 0;
        }
        try {
            // The store reads time through d, so advanceClock() reaches it as well.
            d.store = std::make_unique<GameStore>(d.dataDir, std::move(*content), [&d] { return d.nowMillis(); });
        } catch (const DatabaseError& e) {
            platform::Log::error(std::string("gameserver: ") + e.what());
            return 0;
        }
    }
    d.store->setUploadQuota(d.options.uploadQuotaBytes);
    HttpServer::Limits limits;
    limits.requestDeadline = std::chrono::milliseconds(d.options.requestDeadlineMillis);
    limits.maxConnections = d.options.maxConnections;
    // Undoes the stopping flag a previous stop() set.
    d.door.setStopping(false);
    auto server = std::make_unique<HttpServer>(
        limits, [&d](const HttpRequest& req) { return d.policy(req); },
        [&d](HttpRequest& req, HttpReply& res) { d.route(req, res); });
    const int port = server->listen(d.options.host, d.options.port);
    if (port > 0) {
        // Known before the first request comes.
        d.port = port;
        d.store->setServerAddress(d.options.host, port);
        // The callback runs on the QR thread and takes the lock, because stop() may be moving the
        // server out at the same moment.
        d.store->qrCodes().setOnDrawn([&d] {
            std::lock_guard lock(d.serverMutex);
            if (d.server) d.server->wake();
        });
        std::lock_guard lock(d.serverMutex);
        d.server = std::move(server);
    }
    // A failed listen or serve leaves no server, so a later start() tries again.
    if (port <= 0 || !d.server->serve()) {
        platform::Log::error("gameserver: cannot listen on " + d.options.host + ":" + std::to_string(d.options.port));
        std::lock_guard lock(d.serverMutex);
        d.server.reset();
        return 0;
    }
    return port;
}

void GameServer::stop() {
    Impl& d = *m_impl;
    if (!d.server) return;
    // The door hears of the stop first, so held replies are let go as the server shuts down.
    d.door.setStopping(true);
    std::unique_ptr<HttpServer> server;
    {
        std::lock_guard lock(d.serverMutex);
        server = std::move(d.server);
    }
    // Stopped outside the lock; from here on, anything that wakes the server finds none.
    server->stop();
}

int GameServer::port() const {
    return m_impl->port;
}

std::string GameServer::baseUrl() const {
    return m_impl->baseUrl();
}

void GameServer::misbehaveNext(Misbehave how, int count, int delayMs) {
    m_impl->door.misbehaveNext(how, count, delayMs);
}

int GameServer::heldReplies() const {
    return m_impl->door.heldReplies();
}

void GameServer::releaseHeld() {
    m_impl->door.releaseHeld();
    std::lock_guard lock(m_impl->serverMutex);
    // Waking the server makes parked held replies check again whether they may go.
    if (m_impl->server) m_impl->server->wake();
}

std::optional<RecordedRequest> GameServer::lastRequest(const std::string& path) const {
    return m_impl->door.lastRequest(path);
}

int64_t GameServer::requestCount() const {
    return m_impl->door.requestCount();
}

std::string GameServer::sidOf(const std::string& uid) const {
    return m_impl->store ? m_impl->store->sidOf(uid) : std::string();
}

// The payload's links use the configured address, as no request is involved.
json GameServer::userPayload(const std::string& uid) const {
    return m_impl->store ? m_impl->store->userPayload(uid, baseUrl()) : json();
}

bool GameServer::setCoins(const std::string& uid, int64_t coins) {
    return m_impl->store && m_impl->store->setCoins(uid, coins);
}

std::optional<int64_t> GameServer::coins(const std::string& uid) const {
    return m_impl->store ? m_impl->store->coins(uid) : std::nullopt;
}

uint64_t GameServer::addPublicMail(const std::string& title, const std::string& content, const json& attachments,
                                   uint64_t addTimeMillis) {
    return m_impl->store ? m_impl->store->addPublicMail(title, content, attachments, addTimeMillis) : 0;
}

uint64_t GameServer::addUserMail(const std::string& uid, const std::string& title, const std::string& content,
                                 const json& attachments, uint64_t addTimeMillis) {
    return m_impl->store ? m_impl->store->addUserMail(uid, title, content, attachments, addTimeMillis) : 0;
}

bool GameServer::addShareReward(const std::string& uid, int64_t coins) {
    return m_impl->store && m_impl->store->addShareReward(uid, coins);
}

int64_t GameServer::nowMillis() const {
    return m_impl->nowMillis();
}

void GameServer::advanceClock(int64_t millis) {
    // Moves the offset atomically, for threads that read the clock while a test moves it.
    m_impl->clockOffset += millis;
}

std::string GameServer::signature(const std::string& key, const std::string& path, const Params& params) {
    return signRequest(key, path, params);
}

}  // namespace gameserver
