// Compiled into the test programs of the services, game and screens layers: every test
// starts without an account, a configuration, cached images or transfers of an earlier one.
#include "platform/foundation/Settings.h"
#include "platform/net/ImageCache.h"
#include "platform/net/ImageDownloader.h"
#include "platform/net/PushClient.h"
#include "services/account/AccountManager.h"
#include "services/cache/ImageDownloader.h"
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
    // As the app shell hands it in at launch.
    OVHTTPClient::sharedClient().setPushIdSource(&OVPushService::pushId);
    ImageDownloader::resetForTesting();
    platform::net::ImageDownloader::shared().resetForTesting();
    platform::net::ImageCache::shared().clearMemory();
    platform::net::PushClient::shared().resetForTesting();
    platform::Settings::reload();
});
}  // namespace
