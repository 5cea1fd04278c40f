// Compiled into the test programs of the services, game and screens layers.
#include "platform/foundation/Settings.h"
#include "services/account/AccountManager.h"
#include "services/config/ConfigHelper.h"
#include "services/net/OVHTTPClient.h"
#include "services/push/OVPushService.h"
#include "tests/support/TestEnvironment.h"

namespace {
const bool registered = testenv::registerReset([] {
    AccountManager::resetForTesting();
    ConfigHelper::resetForTesting();
    OVPushService::resetForTesting();
    OVHTTPClient::resetForTesting();
    platform::Settings::reload();
});
}  // namespace
