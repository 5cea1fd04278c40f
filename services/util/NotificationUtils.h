#pragma once
#include <any>
#include <string>

class NotificationUtils {
public:
    // Posts at once on the main thread (observers have run on return); from any other
    // thread the post is queued on the main queue and this returns at once.
    static void sendNotification(const std::string& name, std::any object = {});
};
