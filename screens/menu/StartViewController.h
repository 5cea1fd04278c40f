#pragma once
// The main menu: the hub every other screen is opened from. It shows the version, the
// player's nickname, avatar and unread-mail count, starts a game in either mode (the guide
// first until it has been seen once), and keeps itself current through six notifications.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/BadgeView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "screens/kit/OVAutoSpringTextViewController.h"

class StartViewController : public OVAutoSpringTextViewController {
public:
    StartViewController();

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    void setUserInfo();
    void setupNotification();
    void loadLatestActivityWithProgress(bool asked);
    void loadMail();
    void setMailUnreadCount(int64_t count);

    // Button actions.
    void startGame(platform::ui::View* sender);   // time-limited game
    void startGame1(platform::ui::View* sender);  // endless game
    void rule(platform::ui::View* sender);
    void rank(platform::ui::View* sender);
    void userHeadPressed(platform::ui::View* sender);
    void skin(platform::ui::View* sender);
    void share(platform::ui::View* sender);
    void setting(platform::ui::View* sender);
    void activity(platform::ui::View* sender);
    void mail(platform::ui::View* sender);

    // Escape closes the settings or activity panel over the menu.
    bool pressBegan(platform::ui::Press press) override;

    void setGameStarting();
    void startGameWithMode(int64_t mode);
    void showHelpFromStart(bool fromStart, int64_t mode);
    void gotoLogin();
    void reloadUserInfoAndAlertCoinChange(bool show);
    // Shows the rating prompt once nothing else is over the menu: no screen presented from
    // it, no popup on it and no activity on its way. While something is, it waits for that to
    // go: a popup closing, the activity's answer (or, when none comes, the kActivityWaitLimit
    // timer that gives up on it), or, under a presented screen, the menu appearing again. It
    // does not poll.
    void askForRatingWhenFree();
    bool isShowingSomethingOver();

    // A new game screen for `mode`, cross-dissolving; nullptr while the app has none.
    static std::shared_ptr<platform::ui::ViewController> makeGameViewController(int64_t mode);

    bool gameStarting() const { return m_gameStarting; }
    std::shared_ptr<platform::ui::BadgeView> mailBadge() const { return m_badge; }
    std::shared_ptr<platform::ui::Label> versionLabel() const { return outlet<platform::ui::Label>("versionLabel"); }
    std::shared_ptr<platform::ui::Label> userName() const { return outlet<platform::ui::Label>("userName"); }
    std::shared_ptr<platform::ui::Button> userHeadBtn() const { return outlet<platform::ui::Button>("userHeadBtn"); }
    std::shared_ptr<platform::ui::Button> mailBtn() const { return outlet<platform::ui::Button>("mailBtn"); }

    static constexpr double kStartGuard = 1.0;
    // An activity request unanswered this long (beyond the request timeout) is taken as
    // dropped: a reply the server refused with 401 runs neither of its blocks.
    static constexpr double kActivityWaitLimit = 15.0;
    static constexpr const char* kCoinMessage = "合作帐号登录成功\n奖励50个金币";
    static constexpr const char* kAvatarPlaceholder = "profile_head1";

private:
    std::weak_ptr<StartViewController> weakSelf();
    // Presents `controller` from the menu with the cross-dissolve, animated.
    void presentScreen(const std::shared_ptr<platform::ui::ViewController>& controller);

    // The rating prompt waits for what covers the menu to go.
    void waitToAskForRating();
    void stopWaitingToAskForRating();
    // An activity request ended (answered or given up): the prompt may be free to ask.
    void activityLoadEnded(uint64_t load);

    bool m_gameStarting = false;
    // Activity requests not yet answered, each with the timer that gives up on it.
    std::map<uint64_t, uint64_t> m_activityLoads;
    uint64_t m_lastActivityLoad = 0;
    // While the rating prompt waits: popups closing, and a look asked for after one closed.
    platform::ObserverToken m_ratingWait;
    bool m_ratingLookPosted = false;
    // The menu's own subviews, from its layout; anything else on its view is a popup.
    std::vector<const platform::ui::View*> m_layoutSubviews;
    std::shared_ptr<platform::ui::BadgeView> m_badge;
    std::vector<platform::ObserverToken> m_observers;
};
