/*
 * Posts a notification on the main thread: directly when already there, otherwise through the main
 * run loop.
 */
#include "services/util/NotificationUtils.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

void NotificationUtils::sendNotification(const std::string& name, std::any object) {
    auto& loop = platform::RunLoop::main();
    if (loop.isMainThread()) {
        platform::NotificationCenter::defaultCenter().post(name, std::move(object));
        return;
    }
    // The object is moved into the closure, which owns it until the queued post runs.
    loop.post([name, object = std::move(object)]() mutable {
        platform::NotificationCenter::defaultCenter().post(name, std::move(object));
    });
}
