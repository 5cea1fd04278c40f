#include "services/net/ServerSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/foundation/Directories.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"

namespace server_settings_test {

using platform::Directories;
using platform::Settings;

// A signing key that is no text would sign every request wrongly: it is ignored, the default
// key is used, and one line says which setting was ignored (never its value).
TEST(ServerSettings, ASigningKeyThatIsNotTextIsIgnoredWithALineNamingTheSetting) {
    ::unsetenv("COILTREK_SIGNING_KEY");
    struct Case {
        const char* value;  // the JSON value in settings.json
        std::string key;    // the key used
        bool logged;
    } cases[] = {
        {"null", services::kDefaultSigningKey, true},
        {"12345", services::kDefaultSigningKey, true},
        {"\"\"", services::kDefaultSigningKey, true},
        {"false", services::kDefaultSigningKey, true},
        {"{\"key\": \"abc\"}", services::kDefaultSigningKey, true},
        {"\"a-key-of-our-own&\"", "a-key-of-our-own&", false},
    };
    Directories::ensure(Directories::config());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        std::ofstream(Directories::config() / "settings.json") << "{\"signing_key\": " << c.value << "}";
        Settings::reload();
        std::vector<std::string> lines;
        platform::Log::setSink([&](platform::LogLevel level, const std::string& line) {
            if (level >= platform::LogLevel::Warning) lines.push_back(line);
        });
        EXPECT_EQ(services::signingKey(), c.key);
        EXPECT_EQ(services::signingKey(), c.key);  // said once, not at every request
        platform::Log::setSink({});
        ASSERT_EQ(lines.size(), c.logged ? 1u : 0u);
        if (c.logged) {
            EXPECT_NE(lines[0].find("signing_key"), std::string::npos) << lines[0];
        }
    }
    Settings::reload();
}

}  // namespace server_settings_test
