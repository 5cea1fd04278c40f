#pragma once
// Stand-in for the app-rating prompt. It counts uses of the app (each launch and each return
// to the foreground) in the preferences and, once the count has reached the threshold, asks the
// player with its own alert. "Remind me later" asks again once the remind period has passed;
// either other answer ends the asking for good. There is no app store here, so rating only
// records the answer.
#include <cstdint>
#include <memory>

#include "platform/ui/View.h"

class RatingPrompt {
public:
    struct Config {
        bool promptForNewerVersion = true;
        double daysUntilPrompt = 0;
        int64_t usesUntilPrompt = 5;
        double remindPeriodDays = 1;
    };

    static constexpr const char* kUsesKey = "RATING_PROMPT_USES";
    static constexpr const char* kRemindAtKey = "RATING_PROMPT_REMIND_AT";  // wall-clock milliseconds
    static constexpr const char* kFirstUseKey = "RATING_PROMPT_FIRST_USE";  // wall-clock milliseconds
    static constexpr const char* kDoneKey = "RATING_PROMPT_DONE";

    // Button order of the alert.
    enum Choice { Decline = 0, RemindLater = 1, Rate = 2 };

    static void configure(const Config& config);
    static const Config& config();
    // One more use of the app.
    static void userDidUseApp();
    static int64_t uses();
    // True when the prompt would show now.
    static bool shouldPrompt();
    // Shows the alert over `host` when it should show and none is showing; returns it.
    static std::shared_ptr<platform::ui::View> showIfNeeded(const platform::ui::ViewPtr& host);
    static void resetForTesting();
};
