// The local game server, measured two ways.
//
// Throughput: signed "user_api/get_user_info" requests and skin pictures over keep-alive
// connections, each client signed in as its own visitor, beside the anchor: a bare GNU
// libmicrohttpd server with the same threads and polling answering a fixed text (or the same
// picture); beside them for reference, a bare cpp-httplib server with 32 workers, the library the
// game server ran on before. The load generator speaks HTTP/1.1 over plain sockets, one thread and one
// connection per client, one request in flight on each; each run counts the replies of a fixed
// time window.
//
// Attacks: the server program as a child process under one attack at a time (a chunked body of
// one-byte chunks, kept-alive connections that each send a request every 4 s, idle
// connections, slow readers of an 8 MiB upload, unfinished 8 MiB uploads, share QR codes for
// distinct Host headers), each renewed as the server lets it go. Meanwhile a normal signed
// request on a new connection is timed again and again, and the program's resident memory is
// sampled. Figures: the slowest and the median normal request, the peak resident memory during
// the attack and what stays resident once it has ended.
#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "bench/SideBySide.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/JsonUtil.h"
#include "platform/foundation/Log.h"
#include "platform/net/FormEncoding.h"
#include "platform/net/UploadClient.h"
#include "services/net/ServerSettings.h"
#include "tools/gameserver/GameServer.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kWindowSeconds = 0.5;
constexpr const char* kPath = "user_api/get_user_info";
constexpr const char* kPicture = "/res/skin1_head.png";

int connectTo(int port, int receiveBuffer = 0, bool blocking = true) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (blocking ? 0 : SOCK_NONBLOCK), 0);
    if (fd < 0) return -1;
    int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    if (receiveBuffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 && errno != EINPROGRESS) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sendAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// One keep-alive connection to 127.0.0.1:port.
class Connection {
public:
    explicit Connection(int port) : m_fd(connectTo(port)) {}
    ~Connection() { close(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Sends a whole request and reads one reply into `body`; false on any failure.
    bool exchange(const std::string& request, std::string& body) {
        if (m_fd < 0 || !sendAll(m_fd, request.data(), request.size())) return false;
        // Replies carry Content-Length; nothing else is in flight on the connection.
        size_t headerEnd;
        while ((headerEnd = m_buffer.find("\r\n\r\n")) == std::string::npos)
            if (!fill()) return false;
        size_t lengthAt = m_buffer.find("Content-Length: ");
        if (lengthAt == std::string::npos || lengthAt > headerEnd) return false;
        size_t length = std::strtoul(m_buffer.c_str() + lengthAt + 16, nullptr, 10);
        while (m_buffer.size() < headerEnd + 4 + length)
            if (!fill()) return false;
        bool ok = m_buffer.compare(0, 12, "HTTP/1.1 200") == 0;
        body.assign(m_buffer, headerEnd + 4, length);
        m_buffer.erase(0, headerEnd + 4 + length);
        return ok;
    }

private:
    bool fill() {
        char chunk[65536];
        ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
        if (n <= 0) return false;
        m_buffer.append(chunk, static_cast<size_t>(n));
        return true;
    }
    void close() {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }

    int m_fd = -1;
    std::string m_buffer;
};

std::string postRequest(const std::string& path, const std::string& body, const std::string& host = "127.0.0.1") {
    return "POST /" + path + " HTTP/1.1\r\nHost: " + host +
           "\r\nContent-Type: application/x-www-form-urlencoded; charset=utf-8\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string getRequest(const std::string& path, const std::string& host = "127.0.0.1") {
    return "GET " + path + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n";
}

std::string signedBody(const std::string& path, gameserver::Params params) {
    params["snake_sign"] = gameserver::GameServer::signature(services::kDefaultSigningKey, path, params);
    platform::net::FormFields fields(params.begin(), params.end());
    return platform::net::formEncode(fields);
}

// A new visitor's signed "user_api/get_user_info" request.
std::string userInfoRequest(int port) {
    Connection c(port);
    std::string body;
    gameserver::Params login{{"device_id", "bench"}, {"platform", "1"}};
    c.exchange(postRequest("login_api/visitor_login", signedBody("login_api/visitor_login", login)), body);
    auto reply = platform::jsonutil::parse(body);
    gameserver::Params params{{"device_id", "bench"}, {"platform", "1"}};
    if (reply) {
        params["uid"] = platform::jsonutil::stringValue((*reply)["data"]["user_info"]["uid"]);
        params["sid"] = platform::jsonutil::stringValue((*reply)["data"]["sid"]);
    }
    return postRequest(kPath, signedBody(kPath, params));
}

// The anchor: the library bare, with the game server's threads and polling.
class BareServer {
public:
    explicit BareServer(std::string picture) : m_picture(std::move(picture)) {
        m_daemon = MHD_start_daemon(MHD_USE_EPOLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME, 0, nullptr, nullptr,
                                    &BareServer::access, this, MHD_OPTION_THREAD_POOL_SIZE,
                                    4 * std::max(1u, std::thread::hardware_concurrency()), MHD_OPTION_CONNECTION_LIMIT,
                                    4096u, MHD_OPTION_CONNECTION_TIMEOUT, 5u, MHD_OPTION_END);
        const MHD_DaemonInfo* info = m_daemon ? MHD_get_daemon_info(m_daemon, MHD_DAEMON_INFO_BIND_PORT) : nullptr;
        m_port = info ? info->port : 0;
    }
    ~BareServer() {
        if (m_daemon) MHD_stop_daemon(m_daemon);
    }
    int port() const { return m_port; }

private:
    static MHD_Result access(void* cls, MHD_Connection* connection, const char* url, const char*, const char*,
                             const char*, size_t* uploadSize, void** context) {
        static int first;
        if (!*context) {
            *context = &first;
            return MHD_YES;
        }
        if (*uploadSize) {
            *uploadSize = 0;
            return MHD_YES;
        }
        static const std::string text = "{\"code\":200,\"message\":\"\",\"data\":{}}";
        auto* self = static_cast<BareServer*>(cls);
        const bool picture = std::strcmp(url, kPicture) == 0;
        const std::string& body = picture ? self->m_picture : text;
        MHD_Response* response =
            MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_PERSISTENT);
        MHD_add_response_header(response, "Content-Type", picture ? "image/png" : "application/json; charset=utf-8");
        MHD_Result result = MHD_queue_response(connection, 200, response);
        MHD_destroy_response(response);
        return result;
    }

    std::string m_picture;
    MHD_Daemon* m_daemon = nullptr;
    int m_port = 0;
};

struct Servers {
    std::filesystem::path root;
    std::unique_ptr<gameserver::GameServer> game;
    std::unique_ptr<BareServer> bare;
    // For reference beside them: cpp-httplib bare, a worker and its thread per connection, on
    // which the game server ran before.
    httplib::Server httplibBare;
    std::thread httplibThread;
    int httplibPort = 0;
    std::vector<std::string> userInfoRequests;  // one signed-in visitor per client

    Servers() {
        platform::Log::setSink([](platform::LogLevel, const std::string&) {});
        root = std::filesystem::temp_directory_path() / ("coiltrek-server-bench-" + std::to_string(::getpid()));
        gameserver::Options options;
        options.dataDir = root;
        game = std::make_unique<gameserver::GameServer>(options);
        game->start();
        Connection c(game->port());
        std::string picture;
        c.exchange(getRequest(kPicture), picture);
        bare = std::make_unique<BareServer>(picture);
        httplibBare.set_tcp_nodelay(true);
        httplibBare.set_keep_alive_max_count(1000);
        httplibBare.new_task_queue = [] { return new httplib::ThreadPool(32); };
        httplibBare.Post("/" + std::string(kPath), [](const httplib::Request&, httplib::Response& res) {
            res.set_content("{\"code\":200,\"message\":\"\",\"data\":{}}", "application/json; charset=utf-8");
        });
        httplibPort = httplibBare.bind_to_any_port("127.0.0.1");
        httplibThread = std::thread([this] { httplibBare.listen_after_bind(); });
        while (!httplibBare.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~Servers() {
        httplibBare.stop();
        httplibThread.join();
        bare.reset();
        game->stop();
        game.reset();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    const std::string& userInfoRequest(size_t client) {
        while (userInfoRequests.size() <= client) userInfoRequests.push_back(::userInfoRequest(game->port()));
        return userInfoRequests[client];
    }
};

Servers& servers() {
    static Servers s;
    return s;
}

enum class Load { Bare, Game, BarePicture, GamePicture, BareHttplib };

// Each of `clients` threads sends requests back to back for the window; reports replies per second.
void load(benchmark::State& state, Load what) {
    Servers& s = servers();
    const int clients = static_cast<int>(state.range(0));
    const bool bare = what == Load::Bare || what == Load::BarePicture;
    const int port = what == Load::BareHttplib ? s.httplibPort : bare ? s.bare->port() : s.game->port();
    std::vector<std::string> requests;
    for (int i = 0; i < clients; ++i)
        requests.push_back(what == Load::Bare || what == Load::BareHttplib ? postRequest(kPath, "a=1")
                           : what == Load::Game                            ? s.userInfoRequest(static_cast<size_t>(i))
                                                                           : getRequest(kPicture));
    const bool picture = what == Load::BarePicture || what == Load::GamePicture;
    int64_t replies = 0, failures = 0;
    double seconds = 0;
    for (auto _ : state) {
        std::atomic<bool> stop{false};
        std::atomic<int64_t> ok{0}, bad{0};
        std::vector<std::thread> threads;
        const auto start = Clock::now();
        for (int i = 0; i < clients; ++i) {
            threads.emplace_back([&, i] {
                auto c = std::make_unique<Connection>(port);
                std::string body;
                int64_t mine = 0;
                while (!stop.load(std::memory_order_relaxed)) {
                    bool answered = c->exchange(requests[i], body);
                    if (!answered) {
                        c = std::make_unique<Connection>(port);
                        answered = c->exchange(requests[i], body);
                    }
                    // The game server's replies must be successes, not refusals.
                    if (!answered || (picture ? body.compare(0, 4, "\x89PNG") != 0
                                              : body.find("\"code\":200") == std::string::npos)) {
                        ++bad;
                        break;
                    }
                    ++mine;
                }
                ok += mine;
            });
        }
        std::this_thread::sleep_for(std::chrono::duration<double>(kWindowSeconds));
        stop = true;
        for (auto& t : threads) t.join();
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        replies += ok;
        failures += bad;
    }
    state.counters["req_per_s"] = double(replies) / seconds;
    if (failures) state.SkipWithError("requests failed");
}

// ---- attacks ----

// The server program, on a free port with a data folder of its own, until destroyed.
class ChildServer {
public:
    ChildServer() {
        m_data = std::filesystem::temp_directory_path() / ("coiltrek-attack-bench-" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_data);
        int out[2];
        if (::pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const std::string data = m_data.string();
        // Another build's program (COILTREK_BENCH_SERVER) runs the same attacks, for figures before a change.
        const char* other = std::getenv("COILTREK_BENCH_SERVER");
        std::vector<char*> argv = {const_cast<char*>(other && *other ? other : COILTREK_GAMESERVER_PROGRAM),
                                   const_cast<char*>("--port"),
                                   const_cast<char*>("0"),
                                   const_cast<char*>("--data"),
                                   const_cast<char*>(data.c_str()),
                                   nullptr};
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) m_pid = 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        FILE* in = ::fdopen(out[0], "r");
        char line[128] = {};
        if (in && std::fgets(line, sizeof line, in)) std::sscanf(line, "listening on %d", &m_port);
        if (in) std::fclose(in);
    }
    ~ChildServer() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
        std::error_code ec;
        std::filesystem::remove_all(m_data, ec);
    }
    int port() const { return m_port; }
    // What unfinished uploads hold on disk now.
    double spooledMiB() const {
        uint64_t bytes = 0;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(m_data / "files", ec))
            if (entry.path().filename().string().find(".tmp-") != std::string::npos) bytes += entry.file_size(ec);
        return double(bytes) / (1024 * 1024);
    }
    double residentMiB() const {
        std::ifstream status("/proc/" + std::to_string(m_pid) + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
        return 0;
    }

private:
    std::filesystem::path m_data;
    pid_t m_pid = 0;
    int m_port = 0;
};

// A set of attacking connections kept open by one thread: each is opened, sends what it is
// given, and is opened again when the server lets it go.
class Attack {
public:
    // `start` sends a new connection's first bytes (blocking); `tick` runs every 10 ms on each.
    struct Plan {
        int connections = 0;
        int receiveBuffer = 0;
        std::function<bool(int fd, size_t index)> start;
        std::function<bool(int fd, size_t index, Clock::time_point now)> tick;
        bool drainReplies = true;  // read and drop what the server sends
        int threads = 1;
    };

    Attack(int port, Plan plan) : m_port(port), m_plan(std::move(plan)) {
        for (int t = 0; t < m_plan.threads; ++t) m_threads.emplace_back([this, t] { run(t); });
    }
    ~Attack() {
        m_stop = true;
        for (auto& t : m_threads) t.join();
    }
    // Whether every connection has been opened at least once.
    bool inPlace() const { return m_opened >= m_plan.connections; }

private:
    void run(int thread) {
        std::vector<int> fds;
        std::vector<size_t> indices;
        for (int i = thread; i < m_plan.connections; i += m_plan.threads) {
            fds.push_back(-1);
            indices.push_back(static_cast<size_t>(i));
        }
        std::vector<char> sink(1 << 16);
        while (!m_stop) {
            for (size_t k = 0; k < fds.size() && !m_stop; ++k) {
                if (fds[k] >= 0) continue;
                fds[k] = connectTo(m_port, m_plan.receiveBuffer);
                if (fds[k] < 0) continue;
                ++m_opened;
                if (m_plan.start && !m_plan.start(fds[k], indices[k])) {
                    ::close(fds[k]);
                    fds[k] = -1;
                }
            }
            std::vector<pollfd> polled;
            for (int fd : fds) polled.push_back({fd, static_cast<short>(m_plan.drainReplies ? POLLIN : 0), 0});
            ::poll(polled.data(), polled.size(), 10);
            const auto now = Clock::now();
            for (size_t k = 0; k < fds.size(); ++k) {
                if (fds[k] < 0) continue;
                bool alive = true;
                if (polled[k].revents & (POLLHUP | POLLERR)) alive = false;
                if (alive && (polled[k].revents & POLLIN)) {
                    const ssize_t n = ::recv(fds[k], sink.data(), sink.size(), MSG_DONTWAIT);
                    alive = n > 0 || (n < 0 && errno == EAGAIN);
                }
                if (alive && m_plan.tick) alive = m_plan.tick(fds[k], indices[k], now);
                if (!alive) {
                    ::close(fds[k]);
                    fds[k] = -1;
                }
            }
        }
        for (int fd : fds)
            if (fd >= 0) ::close(fd);
    }

    int m_port;
    Plan m_plan;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_opened{0};
    std::vector<std::thread> m_threads;
};

// Signs in a visitor and uploads a file of `bytes`; its key.
std::string uploadFile(int port, size_t bytes) {
    Connection c(port);
    std::string body;
    gameserver::Params login{{"platform", "1"}};
    c.exchange(postRequest("login_api/visitor_login", signedBody("login_api/visitor_login", login)), body);
    auto user = platform::jsonutil::parse(body).value_or(nlohmann::json());
    gameserver::Params grant{{"platform", "1"},
                             {"uid", platform::jsonutil::stringValue(user["data"]["user_info"]["uid"])},
                             {"sid", platform::jsonutil::stringValue(user["data"]["sid"])},
                             {"bucket", "tarnel"}};
    c.exchange(postRequest("config/get_upload_token", signedBody("config/get_upload_token", grant)), body);
    const std::string token =
        platform::jsonutil::stringValue(platform::jsonutil::parse(body).value_or(nlohmann::json())["data"]["token"]);
    const std::string boundary = "----bench";
    std::string form =
        "--" + boundary + "\r\nContent-Disposition: form-data; name=\"token\"\r\n\r\n" + token + "\r\n--" + boundary +
        "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.jpg\"\r\nContent-Type: "
        "image/jpeg\r\n\r\n" +
        std::string("\xFF\xD8\xFF\xE0", 4) + std::string(bytes - 4, 'B') + "\r\n--" + boundary + "--\r\n";
    c.exchange("POST /upload HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: multipart/form-data; boundary=" + boundary +
                   "\r\nContent-Length: " + std::to_string(form.size()) + "\r\n\r\n" + form,
               body);
    return platform::jsonutil::stringValue(platform::jsonutil::parse(body).value_or(nlohmann::json())["key"]);
}

std::string partialUpload(size_t fileBytes) {
    const std::string boundary = "----partial";
    std::string form = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"token\"\r\n\r\nnone\r\n--" +
                       boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.jpg\"\r\n\r\n" +
                       std::string(fileBytes, 'B') + "\r\n--" + boundary + "--\r\n";
    return "POST /upload HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: multipart/form-data; boundary=" + boundary +
           "\r\nContent-Length: " + std::to_string(form.size()) + "\r\n\r\n" + form.substr(0, form.size() - 1);
}

using AttackMaker = std::function<std::unique_ptr<Attack>(ChildServer&)>;

// Runs an attack against a fresh server program; normal requests are timed while it holds.
void underAttack(benchmark::State& state, const AttackMaker& make) {
    for (auto _ : state) {
        ChildServer server;
        if (server.port() == 0) {
            state.SkipWithError("the server program did not start");
            return;
        }
        const std::string normal = userInfoRequest(server.port());
        std::atomic<bool> sampling{true};
        std::atomic<double> peak{0}, spooled{0};
        std::thread sampler([&] {
            while (sampling) {
                peak = std::max(peak.load(), server.residentMiB());
                spooled = std::max(spooled.load(), server.spooledMiB());
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        std::vector<double> latencies;
        int failures = 0;
        {
            auto attack = make(server);
            const auto giveUp = Clock::now() + std::chrono::seconds(30);
            while (!attack->inPlace() && Clock::now() < giveUp)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::this_thread::sleep_for(std::chrono::seconds(1));
            // A normal request on a new connection, as a player's, every 100 ms for 4 s.
            const auto end = Clock::now() + std::chrono::seconds(4);
            while (Clock::now() < end) {
                const auto asked = Clock::now();
                Connection c(server.port());
                std::string body;
                const bool ok = c.exchange(normal, body) && body.find("\"code\":200") != std::string::npos;
                latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - asked).count());
                failures += !ok;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        // Once the attackers have gone.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        sampling = false;
        sampler.join();
        std::sort(latencies.begin(), latencies.end());
        state.counters["normal_ms_max"] = latencies.empty() ? 0 : latencies.back();
        state.counters["normal_ms_median"] = latencies.empty() ? 0 : latencies[latencies.size() / 2];
        state.counters["normal_failed"] = failures;
        state.counters["rss_MiB_peak"] = peak.load();
        state.counters["rss_MiB_after"] = server.residentMiB();
        state.counters["spool_MiB_peak"] = spooled.load();
    }
}

void registerAttacks() {
    const std::map<std::string, AttackMaker> attacks = {
        {"ChunkedOneByteChunks6MB",
         [](ChildServer& s) {
             static const std::string head =
                 "POST /config/config_v3_ios HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
                 "application/x-www-form-urlencoded\r\nTransfer-Encoding: chunked\r\n\r\n";
             static const std::string chunks = [] {
                 std::string c;
                 for (int i = 0; i < 100000; ++i) c += "1\r\na\r\n";
                 return c;
             }();
             Attack::Plan plan;
             plan.connections = 1;
             // 6 MB of body in one-byte chunks, then again on a new connection.
             plan.start = [](int fd, size_t) {
                 if (!sendAll(fd, head.data(), head.size())) return false;
                 for (int i = 0; i < 60; ++i)
                     if (!sendAll(fd, chunks.data(), chunks.size())) return false;
                 return sendAll(fd, "0\r\n\r\n", 5);
             };
             return std::make_unique<Attack>(s.port(), plan);
         }},
        {"KeptAlive512EverySecond4",
         [](ChildServer& s) {
             auto request = std::make_shared<std::string>(
                 postRequest("config/config_v3_ios", signedBody("config/config_v3_ios", {{"platform", "1"}})));
             auto next = std::make_shared<std::vector<Clock::time_point>>(512);
             Attack::Plan plan;
             plan.connections = 512;
             plan.start = [next](int, size_t i) {
                 (*next)[i] = Clock::now() + std::chrono::milliseconds(4000 * i / 512);
                 return true;
             };
             plan.tick = [request, next](int fd, size_t i, Clock::time_point now) {
                 if (now < (*next)[i]) return true;
                 (*next)[i] = now + std::chrono::seconds(4);
                 return sendAll(fd, request->data(), request->size());
             };
             return std::make_unique<Attack>(s.port(), plan);
         }},
        {"Idle3000",
         [](ChildServer& s) {
             Attack::Plan plan;
             plan.connections = 3000;
             plan.threads = 4;
             return std::make_unique<Attack>(s.port(), plan);
         }},
        {"SlowReaders500Of8MiB",
         [](ChildServer& s) {
             auto request = std::make_shared<std::string>(
                 getRequest("/files/" + uploadFile(s.port(), platform::net::UploadClient::kMaxFileBytes)));
             Attack::Plan plan;
             plan.connections = 500;
             plan.receiveBuffer = 4096;
             plan.drainReplies = false;
             plan.start = [request](int fd, size_t) { return sendAll(fd, request->data(), request->size()); };
             return std::make_unique<Attack>(s.port(), plan);
         }},
        {"PartialBodies500Of8MiB",
         [](ChildServer& s) {
             auto request = std::make_shared<std::string>(partialUpload(platform::net::UploadClient::kMaxFileBytes));
             Attack::Plan plan;
             plan.connections = 500;
             plan.threads = 16;
             plan.start = [request](int fd, size_t) { return sendAll(fd, request->data(), request->size()); };
             return std::make_unique<Attack>(s.port(), plan);
         }},
        {"QrCodes400ConnectionsLongHosts",
         [](ChildServer& s) {
             const int port = s.port();
             const std::string body = signedBody("config/get_share_qr_code_url", {{"platform", "1"}});
             Attack::Plan plan;
             plan.connections = 400;
             plan.threads = 400;
             // Each asks for the code of a new 255-character host and fetches its picture.
             plan.start = [](int, size_t) { return true; };
             plan.tick = [port, body](int, size_t, Clock::time_point) {
                 static std::atomic<int> host{0};
                 thread_local std::unique_ptr<Connection> c;
                 std::string name = "h" + std::to_string(host++) + "-";
                 name += std::string(255 - 9 - name.size(), 'a') + ".ex:" + std::to_string(port);
                 name.resize(std::min<size_t>(name.size(), 255));
                 std::string reply;
                 if (!c) c = std::make_unique<Connection>(port);
                 if (!c->exchange(postRequest("config/get_share_qr_code_url", body, name), reply)) {
                     c.reset();
                     return true;
                 }
                 auto json = platform::jsonutil::parse(reply).value_or(nlohmann::json());
                 std::string url = platform::jsonutil::stringValue(json["data"]["share_qr_code_url"]);
                 const size_t path = url.find("/res/");
                 if (path == std::string::npos || !c->exchange(getRequest(url.substr(path), name), reply)) c.reset();
                 return true;
             };
             return std::make_unique<Attack>(s.port(), plan);
         }},
        {"SmallFields40Uploads",
         [](ChildServer& s) {
             // 8 MiB of small form fields in each body, none of them the file.
             auto request = std::make_shared<std::string>([] {
                 const std::string boundary = "----fields";
                 std::string form;
                 for (int i = 0; form.size() < platform::net::UploadClient::kMaxFileBytes; ++i)
                     form += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"f" + std::to_string(i) +
                             "\"\r\n\r\n" + std::string(200, 'v') + "\r\n";
                 form += "--" + boundary + "--\r\n";
                 return "POST /upload HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: multipart/form-data; boundary=" +
                        boundary + "\r\nContent-Length: " + std::to_string(form.size() + 1) + "\r\n\r\n" + form;
             }());
             Attack::Plan plan;
             plan.connections = 40;
             plan.threads = 8;
             plan.start = [request](int fd, size_t) { return sendAll(fd, request->data(), request->size()); };
             return std::make_unique<Attack>(s.port(), plan);
         }},
        {"Held5000Connections",
         [](ChildServer& s) {
             Attack::Plan plan;
             plan.connections = 5000;
             plan.threads = 4;
             plan.start = [](int, size_t) { return true; };
             return std::make_unique<Attack>(s.port(), plan);
         }},
        {"QrCodes500Hosts",
         [](ChildServer& s) {
             const int port = s.port();
             const std::string body = signedBody("config/get_share_qr_code_url", {{"platform", "1"}});
             Attack::Plan plan;
             plan.connections = 8;
             plan.threads = 8;
             // Each asks for the code of a new host and fetches its picture, 500 hosts in turn.
             plan.start = [](int, size_t) { return true; };
             plan.tick = [port, body](int, size_t, Clock::time_point) {
                 static std::atomic<int> host{0};
                 thread_local std::unique_ptr<Connection> c;
                 for (int i = 0; i < 5; ++i) {
                     const std::string name = "h" + std::to_string(host++ % 500) + ".example:" + std::to_string(port);
                     std::string reply;
                     if (!c) c = std::make_unique<Connection>(port);
                     if (!c->exchange(postRequest("config/get_share_qr_code_url", body, name), reply)) {
                         c.reset();
                         continue;
                     }
                     auto json = platform::jsonutil::parse(reply).value_or(nlohmann::json());
                     std::string url = platform::jsonutil::stringValue(json["data"]["share_qr_code_url"]);
                     const size_t path = url.find("/res/");
                     if (path == std::string::npos || !c->exchange(getRequest(url.substr(path), name), reply))
                         c.reset();
                 }
                 return true;
             };
             return std::make_unique<Attack>(s.port(), plan);
         }},
    };
    for (const auto& [name, make] : attacks) {
        benchmark::RegisterBenchmark(("UnderAttack/" + name).c_str(),
                                     [make = make](benchmark::State& s) { underAttack(s, make); })
            ->Iterations(1)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The attacks open thousands of connections, and the server as many.
    platform::raiseFileLimit();
    ::signal(SIGPIPE, SIG_IGN);
    auto configure = [](benchmark::internal::Benchmark* b) {
        b->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
    };
    for (int clients : {1, 8, 64}) {
        sidebyside::add({"GetUserInfo/clients:" + std::to_string(clients),
                         {{"bare_microhttpd", [](benchmark::State& s) { load(s, Load::Bare); }},
                          {"gameserver", [](benchmark::State& s) { load(s, Load::Game); }},
                          {"bare_httplib", [](benchmark::State& s) { load(s, Load::BareHttplib); }}},
                         5,
                         "req_per_s",
                         false,
                         [clients, configure](benchmark::internal::Benchmark* b) {
                             b->Arg(clients);
                             configure(b);
                         }});
    }
    for (int clients : {8, 64}) {
        sidebyside::add({"Picture/clients:" + std::to_string(clients),
                         {{"bare_microhttpd", [](benchmark::State& s) { load(s, Load::BarePicture); }},
                          {"gameserver", [](benchmark::State& s) { load(s, Load::GamePicture); }}},
                         5,
                         "req_per_s",
                         false,
                         [clients, configure](benchmark::internal::Benchmark* b) {
                             b->Arg(clients);
                             configure(b);
                         }});
    }
    registerAttacks();
    return sidebyside::run(argc, argv);
}
