#pragma once
// Test helpers for the image downloader's tests: a loopback HTTP server that counts the
// requests of each path, and small PNG pictures made in memory.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "platform/graphics/Image.h"
#include "platform/graphics/ImageCodec.h"

namespace imagetest {

class Server {
public:
    Server() {
        m_server.set_tcp_nodelay(true);
        m_server.set_keep_alive_max_count(1);  // stop() then need not wait for idle connections
    }
    ~Server() { stop(); }
    httplib::Server& routes() { return m_server; }
    void start() {
        m_server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
            std::lock_guard lock(m_mutex);
            ++m_hits[req.path];
            return httplib::Server::HandlerResponse::Unhandled;
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void stop() {
        if (!m_thread.joinable()) return;
        m_server.stop();
        m_thread.join();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
    int hits(const std::string& path) {
        std::lock_guard lock(m_mutex);
        return m_hits[path];
    }
    int totalHits() {
        std::lock_guard lock(m_mutex);
        int n = 0;
        for (auto& [path, count] : m_hits) n += count;
        return n;
    }

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    std::mutex m_mutex;
    std::map<std::string, int> m_hits;
};

// A w x h picture of one colour.
inline platform::graphics::ImagePtr solidImage(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    auto image = std::make_shared<platform::graphics::Image>();
    image->width = w;
    image->height = h;
    // One row, then copies of it: a pixel at a time is minutes of a sanitizer build at 4K × 4K.
    std::vector<uint8_t> row;
    row.reserve(size_t(w) * 4);
    for (int x = 0; x < w; ++x) row.insert(row.end(), {r, g, b, a});
    image->rgba.reserve(row.size() * size_t(h));
    for (int y = 0; y < h; ++y) image->rgba.insert(image->rgba.end(), row.begin(), row.end());
    return image;
}

inline std::string pngBytes(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    std::string out;
    platform::graphics::encodePng(*solidImage(w, h, r, g, b), out);
    return out;
}

}  // namespace imagetest
