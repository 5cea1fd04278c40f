// Which avatar URLs an account may set: every player who opens the rankings loads them, so only
// this server's own pictures and uploads, and the hosts its content names, are taken.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <filesystem>

#include "platform/foundation/Directories.h"
#include "tests/tools/gameserver/ServerFixture.h"

namespace gameserver::testing {
namespace avatar_url_test {

namespace fs = std::filesystem;

class AvatarUrlTest : public ServerFixture {
protected:
    void SetUp() override {
        // The shipped content, naming one more host for avatars.
        const fs::path content = testenv::tempDir() / "content";
        fs::copy(testenv::sourceDir() / "resources" / "server", content, fs::copy_options::recursive);
        std::string text;
        ASSERT_TRUE(platform::readFile(content / "content.json", text));
        json root = platform::jsonutil::parse(text).value();
        root["avatar_hosts"] = {"Avatars.Example.com", "pictures.example.org:8443"};
        ASSERT_TRUE(platform::writeFileAtomically(content / "content.json", root.dump()));
        Options options;
        options.dataDir = testenv::tempDir() / "server";
        options.contentDir = content;
        startServer(options);
    }

    // The key of a file uploaded to this server.
    std::string upload(const Session& s) {
        const std::string token = post("config/get_upload_token", as(s, {{"bucket", "tarnel"}})).data()["token"];
        httplib::MultipartFormDataItems items = {{"token", token, "", ""}, {"file", "\x89PNG", "a.png", "image/png"}};
        auto res = m_client->Post("/upload", items);
        EXPECT_TRUE(res && res->status == 200);
        return res ? platform::jsonutil::parse(res->body).value_or(json()).value("key", "") : "";
    }
};

TEST_F(AvatarUrlTest, OnlyOwnPicturesAndUploadsAndNamedHostsAreTaken) {
    Session s = visitor();
    const std::string key = upload(s);
    ASSERT_FALSE(key.empty());
    const std::string base = m_server->baseUrl();  // "http://127.0.0.1:<port>/"
    const std::string port = std::to_string(m_server->port());
    const std::string otherPort = std::to_string(m_server->port() == 1 ? 2 : m_server->port() - 1);
    struct Case {
        std::string url;
        bool taken;
    };
    const Case cases[] = {
        {base + "files/" + key, true},
        {"https://127.0.0.1:" + port + "/files/" + key, true},
        {"http://localhost:" + port + "/files/" + key, true},
        {base + "res/skin3_avatar.png", true},
        {"http://avatars.example.com/a/b.jpg?size=132", true},
        {"https://AVATARS.EXAMPLE.COM/x.png", true},
        {"http://pictures.example.org:8443/x.png", true},
        // What probes or points elsewhere.
        {"http://127.0.0.1:22/probe", false},
        {"http://127.0.0.1:" + otherPort + "/files/" + key, false},
        {"http://192.168.1.1:" + port + "/files/" + key, false},
        {"http://x/a.jpg", false},
        {"http://avatars.example.com:22/x.png", false},
        {"http://pictures.example.org/x.png", false},
        {"http://avatars.example.com.evil.net/x.png", false},
        {"http://avatars.example.com@127.0.0.1:22/x.png", false},
        {"http://127.0.0.1:" + port + "@evil.net/files/" + key, false},
        // Not a picture or upload of this server.
        {base + "files/0123456789abcdef0123456789abcdef.png", false},
        {base + "files/" + key + "?x", false},
        {base + "files/../gameserver.sqlite3", false},
        {base + "res/content.json", false},
        {base + "res/", false},
        {base + "share", false},
        {base + "__control/misbehave", false},
        // Other schemes and shapes.
        {"ftp://avatars.example.com/x.png", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"//avatars.example.com/x.png", false},
        {"http://", false},
        {"http:///x.png", false},
        {"http://avatars.example.com/a b.png", false},
        {"http://avatars.example.com/a\nb.png", false},
        {"http://avatars.example.com\\@127.0.0.1:22/", false},
        {"res/skin3_avatar.png", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const std::string before = m_server->userPayload(s.uid)["user_info"]["avatar"];
        Result r = post("user_api/update_user_info", as(s, {{"headimgurl", c.url}}));
        EXPECT_EQ(r.code(), c.taken ? 200 : 400) << r.body;
        if (!c.taken) {
            EXPECT_EQ(r.message(), "参数错误：headimgurl");
        }
        EXPECT_EQ(m_server->userPayload(s.uid)["user_info"]["avatar"], c.taken ? c.url : before);
    }
    // The rankings show only what was taken. (The first upload went once other avatars replaced it.)
    ASSERT_EQ(post("top_list_v2/update_score", as(s, {{"kill", "1"}, {"length", "999999"}, {"game_mode", "1"}})).code(),
              200);
    const std::string shown = upload(s);
    ASSERT_EQ(post("user_api/update_user_info", as(s, {{"headimgurl", base + "files/" + shown}})).code(), 200);
    EXPECT_EQ(post("user_api/update_user_info", as(s, {{"headimgurl", "http://127.0.0.1:22/probe"}})).code(), 400);
    Result top = post("top_list_v2/get_top_list", common());
    EXPECT_EQ(top.data()["length_top_list"][0]["avatar"], base + "files/" + shown);
}

// An address of this machine other than loopback, as a URL names it; empty when it has none.
std::string lanAddress() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return "";
    std::string found;
    for (ifaddrs* i = list; i && found.empty(); i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
        char text[INET_ADDRSTRLEN] = "";
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr, text, sizeof text);
        if (std::string(text).rfind("127.", 0) != 0) found = text;
    }
    ::freeifaddrs(list);
    return found;
}

// A server listening everywhere hands out its URLs under the address a client reached it by,
// and takes them back as avatars; a foreign address it still refuses.
TEST_F(ServerFixture, AServerOnEveryAddressTakesTheUrlsItHandsOut) {
    const std::string lan = lanAddress();
    if (lan.empty()) GTEST_SKIP() << "this machine has no address but loopback";
    Options options;
    options.dataDir = testenv::tempDir() / "wildcard";
    options.host = "0.0.0.0";
    startServer(options);
    const std::string authority = lan + ":" + std::to_string(m_server->port());
    // The client reaches it on loopback but names the LAN address, as a player elsewhere would.
    m_client->set_default_headers({{"Host", authority}});
    Session s = visitor();
    Result grant = post("config/get_upload_token", as(s, {{"bucket", "tarnel"}}));
    ASSERT_EQ(grant.code(), 200) << grant.body;
    const std::string domain = grant.data()["domain"];
    ASSERT_EQ(domain, "http://" + authority + "/files/");
    httplib::MultipartFormDataItems items = {{"token", grant.data()["token"], "", ""},
                                             {"file", "\x89PNG", "a.png", "image/png"}};
    auto res = m_client->Post("/upload", items);
    ASSERT_TRUE(res && res->status == 200);
    const std::string key = platform::jsonutil::parse(res->body).value()["key"];
    Result config = post("config/config_v3_ios", common());
    const std::string picture = config.data()["skins"][0]["headimgurl"];
    ASSERT_EQ(picture.rfind("http://" + authority + "/res/", 0), 0u) << picture;

    struct Case {
        std::string url;
        bool taken;
    };
    const std::string port = std::to_string(m_server->port());
    const Case cases[] = {
        {domain + key, true},
        {picture, true},
        {"http://127.0.0.1:" + port + "/files/" + key, true},
        {"http://203.0.113.77:" + port + "/files/" + key, false},
        {"http://" + lan + ":1/files/" + key, false},
        {"http://0.0.0.0:" + port + "/files/" + key, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(post("user_api/update_user_info", as(s, {{"headimgurl", c.url}})).code(), c.taken ? 200 : 400);
    }
}

}  // namespace avatar_url_test
}  // namespace gameserver::testing
