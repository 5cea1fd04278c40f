/*
 * Exercises OVHTTPClient's request signing, reply checking, error mapping and log masking. The
 * pure tests call the static helpers directly: signedParameters returns a copy of the caller's
 * parameters with the common ones and a snake_sign added, signatureBaseString builds the text that
 * is signed, and checkResponse maps a reply envelope to an optional error. The GameServerTest
 * cases send real POSTs through the shared client to a local game server that can be told to
 * misbehave on its next request. Each Outcome records which callback ran, with what data or error,
 * and whether it ran on the main thread.
 */
#include "services/net/OVHTTPClient.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "platform/foundation/JsonUtil.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Settings.h"
#include "services/account/User.h"
#include "services/net/ServerSettings.h"
#include "services/push/OVPushService.h"
#include "services/util/NotificationNames.h"
#include "tests/support/platform/ClosedPort.h"
#include "tests/support/services/GameServerFixture.h"

using nettest::GameServerTest;
using nettest::Outcome;
using nettest::runFor;
using nlohmann::json;

namespace {

// A fixed device identifier, so the expected base string and signature below are the same on every
// run.
constexpr const char* kDeviceId = "3F2504E0-4F89-11D3-9A0C-0305E82C3301";

// Collects keys in the object's iteration order. nlohmann::json objects keep their keys sorted, so
// a comparison against this list is a comparison against alphabetical order.
std::vector<std::string> keysOf(const json& object) {
    std::vector<std::string> keys;
    for (const auto& [k, v] : object.items()) keys.push_back(k);
    return keys;
}

}  // namespace

TEST(OVHTTPClientSigning, MatchesAnIndependentHmacSha1) {
    OVHTTPClient& client = OVHTTPClient::sharedClient();
    client.setDeviceId(kDeviceId);
    json params{{"nickname", "蛇王 a&b=c+d"}, {"uid", "10001"}, {"sid", "s-42"}};
    // The base string below shows the common parameters this call adds: device_id, market,
    // platform, push_channel, push_id and version.
    json signedParams = client.signedParameters("user_api/update_user_info", params);

    // The method, the API path, then every key=value pair sorted and joined with &, with values
    // left unescaped. The &, = and + inside the nickname therefore appear raw, and push_id is
    // present with an empty value rather than left out.
    const std::string base =
        "POST&user_api/update_user_info&device_id=3F2504E0-4F89-11D3-9A0C-0305E82C3301&market=apple&nickname=蛇王 "
        "a&b=c+d&platform=1&push_channel=1&push_id=&sid=s-42&uid=10001&version=1.0.0";
    EXPECT_EQ(OVHTTPClient::signatureBaseString("user_api/update_user_info", signedParams), base);
    // printf '%s' "$base" | openssl dgst -sha1 -hmac "$key" -binary | base64
    EXPECT_EQ(signedParams["snake_sign"], "cLbuVtC3BGqn22hMoaHfZGmw6+s=");
    // Computing HMAC-SHA1 of the same base with the default key directly must give the same text,
    // tying snake_sign to exactly this base string and key.
    EXPECT_EQ(OVHTTPClient::HmacSha1(services::kDefaultSigningKey, base), "cLbuVtC3BGqn22hMoaHfZGmw6+s=");
    EXPECT_EQ(params.size(), 3u) << "the caller's parameters are not changed";
}

TEST(OVHTTPClientSigning, PairsSortByLowerCasedTextAndValuesKeepTheirPlainForm) {
    // Pairs are compared as lower-cased text. "B_=1" compares as "b_=1" and follows "b=2" because
    // '=' is below '_' in ASCII. "Market=a" falls between the d and p keys but keeps its capital
    // in the output.
    EXPECT_EQ(OVHTTPClient::sortArrayByStringWithArray(
                  {"uid=1", "Market=a", "device_id=x", "push_id=", "push_channel=1", "b=2", "B_=1", "ab=0"}),
              (std::vector<std::string>{"ab=0", "b=2", "B_=1", "device_id=x", "Market=a", "push_channel=1",
                                        "push_id=", "uid=1"}));

    // Values appear in their plain form: the largest uint64 in full with no sign, a negative
    // number with its minus, booleans as 1 and 0, and text unquoted with its space kept.
    json p{{"big", uint64_t{18446744073709551615u}}, {"neg", -5}, {"yes", true}, {"no", false}, {"s", "a b"}};
    EXPECT_EQ(OVHTTPClient::signatureBaseString("x/y", p), "POST&x/y&big=18446744073709551615&neg=-5&no=0&s=a b&yes=1");
}

TEST(OVHTTPClientSigning, CommonParametersFillOnlyWhatTheCallerLeftOpen) {
    OVHTTPClient& client = OVHTTPClient::sharedClient();
    OVPushService::savePushId("stored-push");

    // A null parameter object is taken as no parameters. The reply holds only the common keys and
    // snake_sign. device_id is left out entirely, not sent empty, when the client has no device id
    // at this point.
    json none = client.signedParameters("config/config_v3_ios", nullptr);
    EXPECT_EQ(keysOf(none),
              (std::vector<std::string>{"market", "platform", "push_channel", "push_id", "snake_sign", "version"}))
        << "no device identifier: no device_id at all";
    // push_id is filled from the id saved through OVPushService::savePushId above.
    EXPECT_EQ(none["push_id"], "stored-push");
    EXPECT_EQ(none["platform"], "1");
    // platform is the text "1" while push_channel is the number 1. The test pins both types, since
    // each is signed and sent as it stands.
    EXPECT_EQ(none["push_channel"], 1);
    EXPECT_EQ(OVHTTPClient::signatureBaseString("config/config_v3_ios", none).find("device_id"), std::string::npos);

    client.setDeviceId(kDeviceId);
    // The caller supplies push_id, market and a snake_sign of its own.
    json own = client.signedParameters("user_api/update_user_info",
                                       json{{"push_id", "new-push"}, {"market", "mine"}, {"snake_sign", "forged"}});
    // The caller's push_id and market win over the common defaults, since defaults fill only the
    // keys left open.
    EXPECT_EQ(own["push_id"], "new-push");
    EXPECT_EQ(own["market"], "mine");
    EXPECT_EQ(own["device_id"], kDeviceId);
    // A caller's snake_sign is not kept: the signature is computed over the final set and
    // overwrites it.
    EXPECT_NE(own["snake_sign"], "forged");
}

TEST(OVHTTPClientResponse, CheckResponseFollowsTheEnvelopeTable) {
    struct Case {
        json reply;
        std::optional<platform::Error> expected;
    } cases[] = {
        {json{{"code", 200}, {"data", {{"a", 1}}}}, std::nullopt},
        {json{{"code", 200}}, std::nullopt},
        {json{{"code", 200.0}}, std::nullopt},
        {json::array({1, 2}), platform::Error{"coiltrek", 1002, "返回数据不是json"}},
        {json{{"code", "200"}}, platform::Error{"coiltrek", 500, "返回代码非数字"}},
        {json{{"code", nullptr}}, platform::Error{"coiltrek", 500, "返回代码非数字"}},
        {json::object(), platform::Error{"coiltrek", 500, "返回代码非数字"}},
        {json{{"code", 403}, {"message", "签名错误"}}, platform::Error{"coiltrek", 403, "签名错误"}},
        {json{{"code", 401}, {"message", "x"}}, platform::Error{"coiltrek", 401, "x"}},
        {json{{"code", 0}}, platform::Error{"coiltrek", 0, ""}},
    };
    // Dumping the reply into the failure message shows which row failed.
    for (const auto& c : cases) EXPECT_EQ(OVHTTPClient::checkResponse(c.reply), c.expected) << c.reply.dump();
}

TEST(OVHTTPClientResponse, JsonIsTakenFromTheListedContentTypesOnly) {
    const auto& types = OVHTTPClient::sharedClient().acceptableContentTypes();
    for (const char* type : {"application/json", "text/json", "text/javascript", "text/plain; charset=utf-8"}) {
        platform::net::HttpResponse r{200, type, R"({"code":200})", ""};
        // A type with a parameter after it, such as a charset, still matches its base type in the
        // accepted list.
        EXPECT_TRUE(std::holds_alternative<json>(platform::net::HttpClient::decodeJsonReply(r, types))) << type;
    }
    platform::net::HttpResponse html{200, "text/html", R"({"code":200})", ""};
    // The same valid JSON body under text/html is refused with an error, so the content type alone
    // decides whether parsing is tried.
    EXPECT_TRUE(std::holds_alternative<platform::Error>(platform::net::HttpClient::decodeJsonReply(html, types)));
}

TEST_F(GameServerTest, SignedRequestsWithAwkwardValuesVerifyAtTheServer) {
    // A logged-in visitor provides a uid and sid that the server accepts for the update.
    std::string uid = loginVisitor();
    ASSERT_FALSE(uid.empty());
    OVHTTPClient::sharedClient().setDeviceId(kDeviceId);

    // Mixes characters that matter both in a form body and in the signature base: a space, &, =,
    // +, a percent escape and non-ASCII text. The server must accept the signature and also store
    // exactly this text.
    const std::string nickname = "蛇王 a&b=c+d %41 ✓";
    Outcome o;
    auto user = AccountManager::currentUser();
    OVHTTPClient::sharedClient().POSTRequestWithAPI("user_api/update_user_info",
                                                    json{{"nickname", nickname}, {"uid", uid}, {"sid", user->sid()}},
                                                    o.success(), o.failure());
    ASSERT_TRUE(o.wait());
    EXPECT_EQ(o.successes, 1) << o.error.code << " " << o.error.description;
    // Callbacks are expected on the main thread even though the transfer itself completes
    // elsewhere.
    EXPECT_TRUE(o.onMainThread);
    auto seen = server->lastRequest("user_api/update_user_info");
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->params["nickname"], nickname);
    EXPECT_EQ(seen->params["device_id"], kDeviceId);
    EXPECT_EQ(server->userPayload(uid)["user_info"]["nickname"], nickname);

    // The body: the endpoint's parameters as given, then the common ones in their order, then
    // the signature (not sorted by key).
    std::vector<std::string> keys;
    // Splits the raw form body on & and keeps the text before each =. This only yields clean keys
    // because the body is form-encoded, so the & and = inside the nickname are escaped and do not
    // start new fields.
    for (size_t start = 0; start < seen->body.size();) {
        size_t end = std::min(seen->body.find('&', start), seen->body.size());
        std::string field = seen->body.substr(start, end - start);
        keys.push_back(field.substr(0, field.find('=')));
        start = end + 1;
    }
    // "As given" means in the json object's own order, which is sorted, so nickname, sid, uid
    // rather than the order written at the call. The common keys follow in a fixed order that is
    // not alphabetical, and snake_sign comes last.
    const std::vector<std::string> expected = {"nickname", "sid",    "uid",          "device_id", "version",
                                               "platform", "market", "push_channel", "push_id",   "snake_sign"};
    EXPECT_EQ(keys, expected) << seen->body;
}

TEST_F(GameServerTest, WrongSigningKeyIsRefusedWithTheServersCodeAndMessage) {
    ::setenv("COILTREK_SIGNING_KEY", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA&", 1);
    platform::Settings::reload();
    Outcome o;
    OVHTTPClient::sharedClient().POSTRequestWithAPI("config/config_v3_ios", nullptr, o.success(), o.failure());
    // The result of the wait is kept and the key is restored before any ASSERT. A failing assert
    // returns early and would otherwise leave the wrong key in place for later tests.
    bool arrived = o.wait();
    ::unsetenv("COILTREK_SIGNING_KEY");
    platform::Settings::reload();
    ASSERT_TRUE(arrived);
    EXPECT_EQ(o.failures, 1);
    EXPECT_EQ(o.error.domain, "coiltrek");
    // The server's own refusal code and message reach the failure callback unchanged.
    EXPECT_EQ(o.error.code, 403);
    EXPECT_FALSE(o.error.description.empty());
}

TEST_F(GameServerTest, MisbehavingRepliesReachTheFailureCallback) {
    using M = gameserver::GameServer::Misbehave;
    struct Case {
        M how;
        int64_t code;
        // HTTP 500 and an unparsable body both map to 1001 with text the test does not fix. The
        // envelope faults reuse checkResponse's codes and exact messages.
        std::string description;  // empty: any non-empty text
    } cases[] = {
        {M::Http500, 1001, ""},
        {M::NotJson, 1001, ""},
        {M::JsonArray, 1002, "返回数据不是json"},
        {M::CodeAsString, 500, "返回代码非数字"},
    };
    for (const auto& c : cases) {
        // misbehaveNext applies to one request only, so each loop round sets it again.
        server->misbehaveNext(c.how);
        Outcome o;
        OVHTTPClient::sharedClient().POSTRequestWithAPI("config/config_v3_ios", nullptr, o.success(), o.failure());
        ASSERT_TRUE(o.wait()) << int(c.how);
        EXPECT_EQ(o.successes, 0) << int(c.how);
        ASSERT_EQ(o.failures, 1) << int(c.how);
        EXPECT_EQ(o.error.domain, "coiltrek");
        EXPECT_EQ(o.error.code, c.code) << int(c.how) << ": " << o.error.description;
        if (c.description.empty())
            EXPECT_FALSE(o.error.description.empty());
        else
            EXPECT_EQ(o.error.description, c.description);
    }
    Outcome good;
    // After the loop, a plain request must succeed, showing that each misbehaviour was used up by
    // one request and left the client working.
    OVHTTPClient::sharedClient().POSTRequestWithAPI("config/config_v3_ios", nullptr, good.success(), good.failure());
    ASSERT_TRUE(good.wait());
    EXPECT_EQ(good.successes, 1) << good.error.description;
    EXPECT_TRUE(good.data.is_object());
}

TEST_F(GameServerTest, Unauthorized401PostsReloginAndRunsNeitherCallback) {
    int relogins = 0;
    // Counts relogin notifications. The lambda captures relogins by reference, so it must not
    // outlive this test's frame.
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        NOTIFICATION_RELOGIN_KEY, [&](const platform::Notification&) { ++relogins; });

    server->misbehaveNext(gameserver::GameServer::Misbehave::Unauthorized);
    Outcome o;
    OVHTTPClient::sharedClient().POSTRequestWithAPI("config/config_v3_ios", nullptr, o.success(), o.failure());
    // A 401 surfaces only as the relogin notification. The main run loop is run until it arrives,
    // because nothing else signals it.
    ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return relogins > 0; }, 5));

    // An account whose sid the server no longer honours: the real 401.
    std::string uid = loginVisitor();
    Outcome stale;
    // A stale sid makes the server itself answer 401 for an otherwise valid account.
    OVHTTPClient::sharedClient().POSTRequestWithAPI("user_api/get_user_info", json{{"uid", uid}, {"sid", "stale"}},
                                                    stale.success(), stale.failure());
    ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return relogins > 1; }, 5));
    // The loop runs a little longer, so any late callback would already have run before checking
    // that neither Outcome finished.
    runFor(0.1);
    EXPECT_FALSE(o.done());
    EXPECT_FALSE(stale.done());
    // There is exactly one notification per 401 and no extra.
    EXPECT_EQ(relogins, 2);
}

TEST_F(GameServerTest, TimeoutAndRefusedConnectionFailWith1001) {
    OVHTTPClient& client = OVHTTPClient::sharedClient();
    // A 0.2-second timeout against a held reply forces the timeout path. releaseHeld afterwards
    // lets the server let go of the held request.
    client.setTimeoutSeconds(0.2);
    server->misbehaveNext(gameserver::GameServer::Misbehave::Hold);
    Outcome slow;
    client.POSTRequestWithAPI("config/config_v3_ios", nullptr, slow.success(), slow.failure());
    ASSERT_TRUE(slow.wait());
    server->releaseHeld();
    EXPECT_EQ(slow.failures, 1);
    // A timeout and a refused connection share code 1001 in the same domain. Only their
    // description texts differ.
    EXPECT_EQ(slow.error, (platform::Error{"coiltrek", 1001, "请求超时。"}));

    // Points the shared client at a port with no listener, so the connection is refused.
    client.setBaseUrl("http://127.0.0.1:" + std::to_string(nettest::closedPort()) + "/");
    Outcome refused;
    client.POSTRequestWithAPI("config/config_v3_ios", nullptr, refused.success(), refused.failure());
    ASSERT_TRUE(refused.wait());
    EXPECT_EQ(refused.failures, 1);
    EXPECT_EQ(refused.error, (platform::Error{"coiltrek", 1001, "无法连接到服务器。"}));
}

TEST_F(GameServerTest, ExceptionInTheSuccessCallbackBecomesAnAppError) {
    bool sideEffect = false;
    Outcome o;
    // The success callback does some work, then throws.
    OVHTTPClient::sharedClient().POSTRequestWithAPI(
        "config/config_v3_ios", nullptr,
        [&](const json&) {
            sideEffect = true;
            throw std::runtime_error("caller bug");
        },
        o.failure());
    ASSERT_TRUE(o.wait());
    EXPECT_TRUE(sideEffect) << "work done before the exception stays done";
    // The exception is caught and reported to the failure callback under its own domain, not the
    // one used for server and network errors, with code 1001.
    EXPECT_EQ(o.error, (platform::Error{"com.orvane.coiltrek", 1001, "应用出错"}));
}

TEST_F(GameServerTest, RequestsAndRepliesAreLoggedWithSecretsMasked) {
    std::vector<std::string> lines;
    // Every log line is captured. The test checks the success line's shape and then searches all
    // lines for each secret.
    platform::Log::setSink([&](platform::LogLevel, const std::string& line) { lines.push_back(line); });
    std::string uid = loginVisitor();
    std::string sid = AccountManager::currentUser()->sid();
    ASSERT_FALSE(sid.empty());

    Outcome o;
    OVHTTPClient::sharedClient().POSTRequestWithAPI(
        "config/get_upload_token", json{{"uid", uid}, {"sid", sid}, {"bucket", "tarnel"}}, o.success(), o.failure());
    ASSERT_TRUE(o.wait());
    ASSERT_EQ(o.successes, 1) << o.error.description;
    std::string token = platform::jsonutil::stringValue(o.data["token"]);
    ASSERT_FALSE(token.empty());

    std::string url = server->baseUrl() + "config/get_upload_token";
    auto line = std::find_if(lines.begin(), lines.end(),
                             [&](const std::string& l) { return l.rfind("HTTP Success " + url + "{", 0) == 0; });
    ASSERT_NE(line, lines.end());
    // The reply follows the request after a line holding "-->".
    EXPECT_NE(line->find("}\n-->\n{"), std::string::npos) << *line;
    // The ordinary parameter value "tarnel" is kept, showing that masking is aimed at secrets
    // only.
    EXPECT_NE(line->find("tarnel"), std::string::npos);
    for (const auto& l : lines) {
        EXPECT_EQ(l.find(sid), std::string::npos) << l;
        EXPECT_EQ(l.find(token), std::string::npos) << l;
        EXPECT_EQ(l.find(services::kDefaultSigningKey), std::string::npos) << l;
        // The signature the server saw for this request must not appear in any line either.
        EXPECT_EQ(l.find(server->lastRequest("config/get_upload_token")->params["snake_sign"]), std::string::npos);
    }
}

// Every request signs anew. Its signature is masked while the request is under way, and
// forgotten after, so that the values each line is searched for stay few and the lasting ones
// (the session id) are not pushed out by the signatures.
TEST_F(GameServerTest, SignaturesDoNotPileUpAmongTheSecrets) {
    std::vector<std::string> lines;
    platform::Log::setSink([&](platform::LogLevel, const std::string& line) { lines.push_back(line); });
    std::string uid = loginVisitor();
    std::string sid = AccountManager::currentUser()->sid();
    ASSERT_GE(sid.size(), platform::Log::kMinSecretLength);
    // The number of registered secrets before the burst. After all requests end, the count is
    // expected not to have grown.
    const size_t before = platform::Log::secretCount();

    // This is 44 more requests than the secret table holds. If every signature stayed registered,
    // the table would overflow and could push out the sid.
    const int requests = int(platform::Log::kMaxSecrets) + 44;
    int done = 0;
    for (int i = 0; i < requests; ++i)
        OVHTTPClient::sharedClient().POSTRequestWithAPI(
            "user_api/get_user_info", json{{"uid", uid}, {"sid", sid}, {"n", i}}, [&](const json&) { ++done; },
            [&](const platform::Error&) { ++done; });
    ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return done == requests; }, 60));
    runFor(0.05);  // the transfers let go of their callbacks

    EXPECT_LE(platform::Log::secretCount(), before);
    // Even standing bare, with no key before it, the sid is still masked.
    EXPECT_EQ(platform::Log::redact("bare " + sid), "bare ***") << "the session id is still masked as a value";
    for (const auto& l : lines) ASSERT_EQ(l.find(sid), std::string::npos) << l;
    platform::Log::setSink(nullptr);
}

// A long reply is logged as its start and its length, not whole.
TEST_F(GameServerTest, ALargeReplyIsLoggedAsItsStartAndItsLength) {
    std::vector<std::string> lines;
    platform::Log::setSink([&](platform::LogLevel, const std::string& line) { lines.push_back(line); });
    std::string uid = loginVisitor();
    std::string sid = AccountManager::currentUser()->sid();
    // The mail body is four times the logging limit, so the logged reply has to be cut.
    const std::string content(4 * OVHTTPClient::kMaxLoggedBytes, 'q');
    // A nonzero return from addPublicMail is taken as the mail having been added.
    ASSERT_NE(server->addPublicMail("long", content, json::array(), uint64_t(server->nowMillis())), 0u);

    Outcome o;
    OVHTTPClient::sharedClient().POSTRequestWithAPI(
        "inbox_api/get_mail_list", json{{"uid", uid}, {"sid", sid}, {"public_mail_time", 0}}, o.success(), o.failure());
    ASSERT_TRUE(o.wait());
    ASSERT_EQ(o.successes, 1) << o.error.description;
    // Rebuilds the envelope from the returned data to estimate the reply's size. The real reply
    // may carry other fields, hence the 200-byte slack below.
    const std::string replyText = platform::jsonutil::dump(json{{"code", 200}, {"data", o.data}});
    ASSERT_GT(replyText.size(), content.size());

    std::string url = server->baseUrl() + "inbox_api/get_mail_list";
    auto line = std::find_if(lines.begin(), lines.end(),
                             [&](const std::string& l) { return l.rfind("HTTP Success " + url + "{", 0) == 0; });
    ASSERT_NE(line, lines.end());
    // The line is cut well short of the reply's full size.
    EXPECT_LT(line->size(), 2 * OVHTTPClient::kMaxLoggedBytes);
    size_t reply = line->find("\n-->\n{");
    ASSERT_NE(reply, std::string::npos);
    EXPECT_NE(line->find("qqqq", reply), std::string::npos) << "the start of the reply is there";
    // The length of the whole reply closes the line (the envelope's other fields may add a few bytes).
    size_t open = line->rfind("... (");
    ASSERT_NE(open, std::string::npos);
    ASSERT_EQ(line->substr(line->size() - 7), " bytes)");
    // The number starts five characters after "... (", which is that marker's length. stoul stops
    // at the space before "bytes".
    size_t length = std::stoul(line->substr(open + 5));
    EXPECT_GE(length, replyText.size());
    EXPECT_LT(length, replyText.size() + 200);
    platform::Log::setSink(nullptr);
}

// The sid is masked as a value wherever it stands, and the server's field names in any spelling.
TEST(OVHTTPClientLogging, SecretsAreMaskedWhateverTheirShape) {
    // Both sids, the one given in the dict and the one set later, are expected to be masked below.
    // This holds even where they stand bare, quoted, or form-encoded.
    auto user = User::userWithDict(json{{"sid", "A B,C}D\"E"}, {"user_info", {{"uid", "7"}}}});
    auto up = User::userWithDict(json{{"user_info", {{"uid", "8"}}}});
    up->setSid("later sid");
    struct Case {
        std::string in, out;
    } cases[] = {
        {"HTTP Success url{\"sid\":\"A B,C}D\\\"E\"}", "HTTP Success url{\"sid\":\"***\"}"},
        {"then A B,C}D\"E alone", "then *** alone"},
        {"form sid=A+B%2CC%7DD%22E&x=1", "form sid=***&x=1"},
        {"set to later sid.", "set to ***."},
        {"SID=x1&y=2", "SID=***&y=2"},
        {"sid = x2", "sid = ***"},
        {"accessToken=x3", "accessToken=***"},
        {"USER_SID_KEY=x4", "USER_SID_KEY=***"},
        {R"({"msg":"{\"upload_token\":\"x5\"}"})", R"({"msg":"{\"upload_token\":\"***\"}"})"},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::Log::redact(c.in), c.out) << c.in;
}

TEST_F(GameServerTest, AFailureCallbackThatThrowsDoesNotEscapeTheClient) {
    server->misbehaveNext(gameserver::GameServer::Misbehave::Http500);
    bool failed = false;
    OVHTTPClient::sharedClient().POSTRequestWithAPI(
        "config/config_v3_ios", nullptr, [](const json&) {},
        [&](const platform::Error&) {
            failed = true;
            throw std::runtime_error("caller bug");
        });
    // The failure callback's exception must be caught inside the client, so none escapes from
    // runUntil.
    EXPECT_NO_THROW(platform::RunLoop::main().runUntil([&] { return failed; }, 5));
    EXPECT_TRUE(failed);
}
