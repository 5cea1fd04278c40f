/*
 * Keeps the rating prompt's counters in the preferences, and its settings and the alert currently
 * shown in function-local statics. userDidUseApp adds a use and records the first use once.
 * shouldPrompt checks the done flag, the use count, the days since the first use and the remind
 * time. showIfNeeded shows the alert when those allow it and no alert is up; the answer writes
 * either a new remind time or the done flag.
 */
#include <nlohmann/json.hpp>

#include "screens/app/RatingPrompt.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/ui/AlertView.h"
#include "services/prefs/PrefUtils.h"

using platform::Log;

namespace {
RatingPrompt::Config& currentConfig() {
    static RatingPrompt::Config config;
    return config;
}
std::weak_ptr<platform::ui::AlertView>& shownAlert() {
    static std::weak_ptr<platform::ui::AlertView> alert;
    return alert;
}
constexpr double kMillisPerDay = 24.0 * 3600.0 * 1000.0;
}  // namespace

void RatingPrompt::configure(const Config& config) { currentConfig() = config; }

const RatingPrompt::Config& RatingPrompt::config() { return currentConfig(); }

void RatingPrompt::userDidUseApp() {
    int64_t now = platform::Clock::current().wallMillis();
    // Only the first call records the first use, so later uses never move it.
    if (!PrefUtils::prefForKey(kFirstUseKey)) PrefUtils::setPrefWithKey(kFirstUseKey, now);
    PrefUtils::setPrefWithKey(kUsesKey, uses() + 1);
}

int64_t RatingPrompt::uses() { return PrefUtils::integerPrefForKey(kUsesKey, 0); }

bool RatingPrompt::shouldPrompt() {
    if (PrefUtils::booleanPrefForKey(kDoneKey, false)) return false;
    if (uses() < currentConfig().usesUntilPrompt) return false;
    int64_t now = platform::Clock::current().wallMillis();
    // With no stored first use, now stands in for it, so the day check passes only when
    // daysUntilPrompt is 0 or less.
    int64_t firstUse = PrefUtils::integerPrefForKey(kFirstUseKey, now);
    if (double(now - firstUse) < currentConfig().daysUntilPrompt * kMillisPerDay) return false;
    return now >= PrefUtils::integerPrefForKey(kRemindAtKey, 0);
}

std::shared_ptr<platform::ui::View> RatingPrompt::showIfNeeded(const platform::ui::ViewPtr& host) {
    if (!host || !shouldPrompt()) return nullptr;
    // An alert still in a view hierarchy blocks a second one; one that has been removed no longer
    // counts.
    if (auto shown = shownAlert().lock(); shown && shown->superview()) return nullptr;
    auto alert = platform::ui::AlertView::show(
        host, "给 coiltrek 评个分", "喜欢这个游戏吗？花一分钟给它评个分吧，谢谢你的支持！",
        {"不了，谢谢", "稍后提醒", "去评分"}, [](int index) {
            if (index == RemindLater) {
                // With remindPeriodDays 1 the next prompt waits 86,400,000 ms past now.
                double period = currentConfig().remindPeriodDays * kMillisPerDay;
                PrefUtils::setPrefWithKey(kRemindAtKey,
                                          platform::Clock::current().wallMillis() + static_cast<int64_t>(period));
                Log::info("rating: the player asked to be reminded later");
            } else {
                PrefUtils::setPrefWithKey(kDoneKey, true);
                Log::info(index == Rate ? "rating: the player chose to rate (no app store on this desktop)"
                                        : "rating: the player declined");
            }
        });
    shownAlert() = alert;
    return alert;
}

void RatingPrompt::resetForTesting() {
    currentConfig() = Config{};
    shownAlert().reset();
}
