// Throughput of the local game server: "user_api/get_user_info" over keep-alive connections,
// each client signed in as its own visitor, beside the anchor: a bare cpp-httplib server with
// the same thread pool answering a fixed text. The load generator speaks HTTP/1.1 over plain
// sockets, one thread and one connection per client, one request in flight on each; each run
// counts the replies of a fixed time window.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <nlohmann/json.hpp>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "bench/SideBySide.h"
#include "platform/foundation/JsonUtil.h"
#include "platform/foundation/Log.h"
#include "platform/net/FormEncoding.h"
#include "services/net/ServerSettings.h"
#include "tools/gameserver/GameServer.h"

namespace {

constexpr double kWindowSeconds = 0.5;
constexpr const char* kPath = "user_api/get_user_info";

// One keep-alive connection to 127.0.0.1:port.
class Connection {
public:
    explicit Connection(int port) {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) close();
    }
    ~Connection() { close(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Sends a whole request and reads one reply into `body`; false on any failure.
    bool exchange(const std::string& request, std::string& body) {
        if (m_fd < 0) return false;
        for (size_t sent = 0; sent < request.size();) {
            ssize_t n = ::send(m_fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<size_t>(n);
        }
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
        char chunk[16384];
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

std::string postRequest(const std::string& path, const std::string& body) {
    return "POST /" + path +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded; charset=utf-8\r\n"
           "Content-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string signedBody(const std::string& path, gameserver::Params params) {
    params["snake_sign"] = gameserver::GameServer::signature(services::kDefaultSigningKey, path, params);
    platform::net::FormFields fields(params.begin(), params.end());
    return platform::net::formEncode(fields);
}

struct Servers {
    std::filesystem::path root;
    std::unique_ptr<gameserver::GameServer> game;
    httplib::Server bare;
    std::thread bareThread;
    int barePort = 0;
    std::vector<std::string> userInfoRequests;  // one signed-in visitor per client

    Servers() {
        platform::Log::setSink([](platform::LogLevel, const std::string&) {});
        root = std::filesystem::temp_directory_path() / ("coiltrek-server-bench-" + std::to_string(::getpid()));
        gameserver::Options options;
        options.dataDir = root;
        game = std::make_unique<gameserver::GameServer>(options);
        game->start();

        bare.set_tcp_nodelay(true);
        bare.set_keep_alive_max_count(1000);
        bare.new_task_queue = [] { return new httplib::ThreadPool(32); };
        bare.Post("/" + std::string(kPath), [](const httplib::Request&, httplib::Response& res) {
            res.set_content("{\"code\":200,\"message\":\"\",\"data\":{}}", "application/json; charset=utf-8");
        });
        barePort = bare.bind_to_any_port("127.0.0.1");
        bareThread = std::thread([this] { bare.listen_after_bind(); });
        while (!bare.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~Servers() {
        bare.stop();
        bareThread.join();
        game->stop();
        game.reset();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    const std::string& userInfoRequest(size_t client) {
        while (userInfoRequests.size() <= client) {
            Connection c(game->port());
            std::string body;
            gameserver::Params login{{"device_id", "bench"}, {"platform", "1"}};
            c.exchange(postRequest("login_api/visitor_login", signedBody("login_api/visitor_login", login)), body);
            auto reply = platform::jsonutil::parse(body);
            gameserver::Params params{{"device_id", "bench"}, {"platform", "1"}};
            if (reply) {
                params["uid"] = platform::jsonutil::stringValue((*reply)["data"]["user_info"]["uid"]);
                params["sid"] = platform::jsonutil::stringValue((*reply)["data"]["sid"]);
            }
            userInfoRequests.push_back(postRequest(kPath, signedBody(kPath, params)));
        }
        return userInfoRequests[client];
    }
};

Servers& servers() {
    static Servers s;
    return s;
}

// Each of `clients` threads sends requests back to back for the window; reports replies per second.
void load(benchmark::State& state, bool bare) {
    Servers& s = servers();
    const int clients = static_cast<int>(state.range(0));
    const int port = bare ? s.barePort : s.game->port();
    std::vector<std::string> requests;
    for (int i = 0; i < clients; ++i)
        requests.push_back(bare ? postRequest(kPath, "a=1") : s.userInfoRequest(static_cast<size_t>(i)));
    int64_t replies = 0, failures = 0;
    double seconds = 0;
    for (auto _ : state) {
        std::atomic<bool> stop{false};
        std::atomic<int64_t> ok{0}, bad{0};
        std::vector<std::thread> threads;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < clients; ++i) {
            threads.emplace_back([&, i] {
                auto c = std::make_unique<Connection>(port);
                std::string body;
                int64_t mine = 0;
                while (!stop.load(std::memory_order_relaxed)) {
                    // The servers close a connection after 1000 requests: then the client opens another.
                    bool answered = c->exchange(requests[i], body);
                    if (!answered) {
                        c = std::make_unique<Connection>(port);
                        answered = c->exchange(requests[i], body);
                    }
                    // The game server's replies must be successes, not refusals.
                    if (!answered || body.find("\"code\":200") == std::string::npos) {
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
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        replies += ok;
        failures += bad;
    }
    state.counters["req_per_s"] = double(replies) / seconds;
    if (failures) state.SkipWithError("requests failed");
}

}  // namespace

int main(int argc, char** argv) {
    for (int clients : {1, 8, 32}) {
        sidebyside::add({"GetUserInfo/clients:" + std::to_string(clients),
                         {{"bare_httplib", [](benchmark::State& s) { load(s, true); }},
                          {"gameserver", [](benchmark::State& s) { load(s, false); }}},
                         5,
                         "req_per_s",
                         false,
                         [clients](benchmark::internal::Benchmark* b) {
                             b->Arg(clients)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
                         }});
    }
    return sidebyside::run(argc, argv);
}
