// Registration flows of OVPushService; the id store is in OVPushService.cpp.
#include <any>
#include <mutex>
#include <nlohmann/json.hpp>

#include "platform/foundation/JsonUtil.h"
#include "platform/foundation/Log.h"
#include "services/account/AccountManager.h"
#include "services/api/SnakeAPI.h"
#include "services/push/OVPushService.h"
#include "services/util/NotificationNames.h"

using platform::Log;
using platform::net::PushClient;

namespace {

std::mutex& instanceMutex() {
    // The slot and its mutex are function-local statics, so they are built on first use whichever
    // thread calls first.
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<OVPushService>& instanceSlot() {
    static std::shared_ptr<OVPushService> instance;
    return instance;
}

// The failure notification's object may be a platform::Error or plain text; any other kind is
// described as "unknown error".
std::string describe(const std::any& object) {
    if (auto* error = std::any_cast<platform::Error>(&object)) return error->description;
    if (auto* text = std::any_cast<std::string>(&object)) return *text;
    return "unknown error";
}

}  // namespace

// The lock is held through registerNotification, so concurrent first callers get one instance with
// one pair of observers.
std::shared_ptr<OVPushService> OVPushService::sharedInstance() {
    std::lock_guard lock(instanceMutex());
    auto& slot = instanceSlot();
    if (!slot) {
        // The instance must already be owned by a shared_ptr before registerNotification runs,
        // because weak_from_this would be empty otherwise.
        slot = std::make_shared<OVPushService>();
        slot->registerNotification();
    }
    return slot;
}

void OVPushService::registerApns() {
    std::string id = pushId();
    if (!id.empty()) {
        Log::info(platform::format("已经注册过APNS了, pushId %s", id.c_str()));
        updatePushIdIfNeed(id);
        return;
    }
    // The shared instance is created here, which adds its token observers before the push client
    // can yield a device token.
    PushClient::shared().registerWithDelegate(sharedInstance());
}

void OVPushService::handleRemoteNotification(const nlohmann::json& payload) {
    PushClient::shared().handleRemoteNotification(payload);
}

void OVPushService::registerNotification() {
    // The observers capture only a weak pointer, so they do not keep the instance alive; once
    // resetForTesting drops it, later notifications are ignored.
    std::weak_ptr<OVPushService> weak = weak_from_this();
    auto& center = platform::NotificationCenter::defaultCenter();
    m_successToken =
        center.addObserver(OVApplicationDidRegisterRemoteNotification, [weak](const platform::Notification& n) {
            if (auto self = weak.lock()) self->notificationSuccess(n);
        });
    m_failToken =
        center.addObserver(OVApplicationDidFailToRegisterRemoteNotification, [weak](const platform::Notification& n) {
            if (auto self = weak.lock()) self->notificationFail(n);
        });
}

void OVPushService::notificationSuccess(const platform::Notification& notification) {
    const auto* token = std::any_cast<std::string>(&notification.object);
    // A notification without a string object binds an empty token.
    std::string bytes = token ? *token : std::string();
    PushClient::shared().bindDeviceToken(bytes);
    Log::info("注册APNS成功, 注册deviceToken:<" + PushClient::hex(bytes) + ">");
}

void OVPushService::notificationFail(const platform::Notification& notification) {
    Log::info("注册APNS失败, " + describe(notification.object));
}

void OVPushService::pushClientRequestSucceeded(const std::string& operation, const nlohmann::json& reply) {
    Log::info("push service request succeeded: " + operation + " " + reply.dump());
    // Only a bind reply carries a regid; replies to other operations are only logged.
    if (operation != PushClient::kBindDeviceTokenOperation) return;
    // A bind reply without a usable id is a failed bind: store nothing, register next launch.
    std::string id = platform::jsonutil::stringAt(reply, "regid").value_or("");
    // A regid with a space, such as "abc def", fails this check and is treated like a missing one.
    if (!isPlausiblePushId(id)) {
        Log::warning(id.empty() ? "push service bind failed: the reply holds no regid"
                                : "push service bind failed: the reply's regid is not a usable id");
        return;
    }
    Log::info("push service bind succeeded, regid " + id);
    // The id is saved before it is offered to the server, so the next launch finds it even if the
    // offer fails. The save also clears the store's missing-file mark.
    savePushId(id);
    updatePushIdIfNeed(id);
}

void OVPushService::pushClientRequestFailed(const std::string& operation, int32_t code, const nlohmann::json& reply) {
    Log::info(platform::format("push service request failed: %s %d ", operation.c_str(), code) + reply.dump());
    if (operation == PushClient::kBindDeviceTokenOperation) Log::warning("push service bind failed");
}

void OVPushService::updatePushIdIfNeed(const std::string& id) {
    std::shared_ptr<User> user = AccountManager::currentUser();
    // No request is sent when no account is current or the account already holds this id, so a
    // launch with a stored id usually costs nothing.
    if (!user || user->pushId() == id) return;
    // The reply belongs to the account the request was made for, whoever is current by then.
    std::weak_ptr<User> sentFor = user;
    std::string uid = user->userId();
    SnakeAPI::userApiUpdateUserInfoWithDict(
        {{"push_id", id}},
        [sentFor, uid, id](const nlohmann::json&) {
            if (auto target = sentFor.lock()) target->setPushId(id);
            // A refresh of the same account in the meantime replaced the object: keep it in step.
            auto current = AccountManager::currentUser();
            if (current && current->userId() == uid) current->setPushId(id);
            Log::info("更新PushId成功 " + id);
        },
        [id](const platform::Error& error) { Log::info("更新PushId失败 " + error.description); });
}

void OVPushService::resetForTesting() {
    std::shared_ptr<OVPushService> old;
    {
        std::lock_guard lock(instanceMutex());
        // The old instance is moved out under the lock and destroyed after the lock is released,
        // so its observer tokens are dropped outside the mutex.
        old = std::move(instanceSlot());
    }
    forgetCachedIdForTesting();
}
