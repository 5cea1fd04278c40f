/*
 * The main menu's controller: button actions from the layout are routed by selector name to
 * methods that either present a screen or lay a panel on the menu's view. It fills in the
 * nickname, avatar and mail badge, and refreshes them from account and mail notifications. Games
 * start through startGameWithMode, which sends a player who has not seen the guide through it
 * first; the guide's closing calls back here to present the game. The rating prompt is gated by
 * isShowingSomethingOver, which counts presented screens, unanswered activity requests and
 * subviews foreign to the layout. Each activity request is keyed in m_activityLoads and paired
 * with a give-up timer.
 */
#include "screens/menu/StartViewController.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/ImageDownloaderViews.h"
#include "platform/ui/Application.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Window.h"
#include "screens/kit/ConfirmView.h"
#include "screens/app/RatingPrompt.h"
#include "screens/game/GameViewController.h"
#include "screens/kit/ProgressView.h"
#include "screens/account/LoginViewController.h"
#include "screens/account/ProfileViewController.h"
#include "screens/mail/MailViewController.h"
#include "screens/menu/AboutView.h"
#include "screens/menu/ActivityView.h"
#include "screens/rank/RankViewController.h"
#include "screens/skin/SkinViewController.h"
#include "screens/menu/HelpViewController.h"
#include "screens/share/ShareTipView.h"
#include "services/account/AccountManager.h"
#include "platform/foundation/JsonUtil.h"
#include "services/api/SnakeAPI.h"
#include "services/mail/MailHelper.h"
#include "services/mail/MailItem.h"
#include "services/models/ActivityItem.h"
#include "services/net/ServerSettings.h"
#include "services/prefs/PrefKeys.h"
#include "services/prefs/PrefUtils.h"
#include "services/util/NotificationNames.h"

using platform::format;
using platform::Log;
using platform::ui::View;

// Each selector string is the action name the layout binds a button to, and each one is routed to
// the member of the same name.
StartViewController::StartViewController() : OVAutoSpringTextViewController("StartViewController") {
    registerAction("startGame:", [this](View* s) { startGame(s); });
    registerAction("startGame1:", [this](View* s) { startGame1(s); });
    registerAction("rule:", [this](View* s) { rule(s); });
    registerAction("rank:", [this](View* s) { rank(s); });
    registerAction("skin:", [this](View* s) { skin(s); });
    registerAction("share:", [this](View* s) { share(s); });
    registerAction("setting:", [this](View* s) { setting(s); });
    registerAction("activity:", [this](View* s) { activity(s); });
    registerAction("mail:", [this](View* s) { mail(s); });
}

// Callbacks, timers and observers hold this weak pointer, so they neither keep a dismissed menu
// alive nor act once it is gone; each checks with lock first.
std::weak_ptr<StartViewController> StartViewController::weakSelf() {
    return std::static_pointer_cast<StartViewController>(sharedController());
}

void StartViewController::viewDidLoad() {
    OVAutoSpringTextViewController::viewDidLoad();
    // The snapshot is taken before anything can be laid on the menu, including the activity panel
    // that loadLatestActivityWithProgress may add below. isShowingSomethingOver treats every
    // subview outside this list as a popup.
    for (const auto& v : view()->subviews()) m_layoutSubviews.push_back(v.get());
    if (auto label = versionLabel()) label->setText(format("V%s", services::appVersion().c_str()));
    if (auto head = userHeadBtn()) {
        // A radius of half the frame's width makes the square button round, so the frame must
        // already have its layout size here.
        head->setCornerRadius(head->frame().size.width / 2);
        head->setClipsToBounds(true);
        head->setBorderWidth(2);
        head->setBorderColor(platform::ui::Color{255 / 255.0f, 87 / 255.0f, 88 / 255.0f, 1.0f});
        auto weak = weakSelf();
        head->addAction(platform::ui::TouchUpInside, [weak](platform::ui::Control* sender) {
            if (auto self = weak.lock()) self->userHeadPressed(sender);
        });
    }
    if (auto button = mailBtn()) {
        // The badge starts at zero and is updated when loadMail answers or a count notification
        // arrives.
        m_badge = platform::ui::BadgeView::badgeOn(button);
        if (m_badge) {
            m_badge->setBadgeColor(platform::ui::Color::rgb(255, 59, 48));
            m_badge->setTextColor(platform::ui::Color::white());
            m_badge->setFontSize(12);
            m_badge->setCenterOffset({-4, 0});
            m_badge->setValue(0);
        }
    }
    setUserInfo();
    setupNotification();
    // Passing false means no spinner and no error popup. The panel then appears only under the
    // condition in the success callback.
    loadLatestActivityWithProgress(false);
    loadMail();
}

void StartViewController::viewDidAppear(bool animated) {
    OVAutoSpringTextViewController::viewDidAppear(animated);
    // The rating prompt asks over the menu, never over a game or a form.
    askForRatingWhenFree();
}

void StartViewController::askForRatingWhenFree() {
    // With nothing to ask, or no view to ask over, any wait that is on is dropped.
    if (!isViewLoaded() || !RatingPrompt::shouldPrompt()) {
        stopWaitingToAskForRating();
        return;
    }
    // Nothing covers the menu, so the prompt is shown now and the wait ends.
    if (!isShowingSomethingOver()) {
        stopWaitingToAskForRating();
        RatingPrompt::showIfNeeded(view());
        return;
    }
    // Subview removals cannot tell when a presented screen leaves, so the menu stops listening
    // while one is up.
    if (presentedViewController()) {
        stopWaitingToAskForRating();  // viewDidAppear asks again
        return;
    }
    // What remains covering the menu is a popup on it or on the window, or an activity request
    // still out.
    waitToAskForRating();
}

void StartViewController::waitToAskForRating() {
    // Only one observer is kept; further calls while waiting do nothing.
    if (m_ratingWait) return;
    auto weak = weakSelf();
    m_ratingWait = platform::NotificationCenter::defaultCenter().addObserver(
        platform::ui::kScreenSubviewRemovedNotification, [weak](const platform::Notification&) {
            auto self = weak.lock();
            // The flag folds several removals in one turn into a single deferred look. For
            // example, two subviews removed together lead to one call of askForRatingWhenFree, not
            // two.
            if (!self || self->m_ratingLookPosted) return;
            // Look once the closing is over: a popup's callback may open the next thing.
            self->m_ratingLookPosted = true;
            platform::RunLoop::main().post([weak] {
                auto self = weak.lock();
                if (!self) return;
                // The flag is cleared before the look, so a later removal can post another.
                self->m_ratingLookPosted = false;
                // If the wait was stopped in the meantime (the prompt was shown or given up), the
                // posted look does nothing.
                if (self->m_ratingWait) self->askForRatingWhenFree();
            });
        });
}

void StartViewController::stopWaitingToAskForRating() {
    // An empty m_ratingWait also serves as the sign that no wait is on, as waitToAskForRating and
    // the posted look both check.
    m_ratingWait.reset();
}

bool StartViewController::isShowingSomethingOver() {
    // An unanswered activity request counts as covering the menu, because its answer may open the
    // activity panel.
    if (presentedViewController() || !m_activityLoads.empty()) return true;
    const auto& own = m_layoutSubviews;
    // Hidden subviews are ignored, so a popup that hides itself rather than being removed no
    // longer counts.
    for (const auto& v : view()->subviews())
        if (!v->isHidden() && std::find(own.begin(), own.end(), v.get()) == own.end()) return true;
    // Popups laid on the window itself, above the menu (an alert without a host).
    if (auto* window = view()->window()) {
        // Only window subviews listed after the menu's view count, leaving out the keyboard view
        // and hidden views. If the menu's view is not a direct subview of the window, above never
        // turns true and nothing here counts.
        bool above = false;
        for (const auto& v : window->subviews()) {
            if (above && !v->isHidden() && v.get() != window->keyboardView()) return true;
            if (v == view()) above = true;
        }
    }
    return false;
}

void StartViewController::setUserInfo() {
    auto user = AccountManager::currentUser();
    // With no current user, the name is cleared rather than left from a previous account.
    if (auto label = userName()) label->setText(user ? user->nickName() : "");
    if (auto head = userHeadBtn()) {
        auto placeholder = platform::ui::Resources::image(kAvatarPlaceholder);
        // A user with an avatar URL gets it downloaded onto the button, with the placeholder shown
        // until it arrives.
        if (user && !user->headImageUrl().empty())
            platform::net::setBackgroundImageWithUrl(head, user->headImageUrl(), platform::ui::ControlState::Normal,
                                                     placeholder);
        else {
            // The previous account's avatar may still be on its way: its late answer would
            // replace the placeholder.
            platform::net::ImageDownloader::shared().cancelLoad(head.get());
            head->setBackgroundImage(placeholder);
        }
    }
}

void StartViewController::setupNotification() {
    auto& center = platform::NotificationCenter::defaultCenter();
    auto weak = weakSelf();
    // Each observation's token is kept in m_observers for the menu's lifetime. Each handler gets
    // the menu by reference, and only while it is alive.
    auto on = [&](const char* name, std::function<void(StartViewController&, const platform::Notification&)> act) {
        m_observers.push_back(center.addObserver(name, [weak, act](const platform::Notification& n) {
            if (auto self = weak.lock()) act(*self, n);
        }));
    };
    on(NOTIFICATION_GOTO_LOGIN, [](StartViewController& s, const platform::Notification&) { s.gotoLogin(); });
    on(NOTIFICATION_UPDATE_USER_KEY, [](StartViewController& s, const platform::Notification&) { s.setUserInfo(); });
    on(NOTIFICATION_RELOAD_USER_AND_ALERT_COIN_CHANGE_KEY,
       [](StartViewController& s, const platform::Notification&) { s.reloadUserInfoAndAlertCoinChange(true); });
    on(NOTIFICATION_UPDATE_UNREAD_MAIL_COUNT, [](StartViewController& s, const platform::Notification& n) {
        // The count comes as a 64-bit integer; anything else is not a count.
        if (const auto* count = std::any_cast<int64_t>(&n.object))
            s.setMailUnreadCount(*count);
        else if (const auto* small = std::any_cast<int>(&n.object))
            s.setMailUnreadCount(*small);
        else
            Log::warning("menu: an unread-mail count that is not a number was ignored");
    });
    // Both an account change and the app becoming active fetch the mail list again, which updates
    // the badge and the icon count.
    on(NOTIFICATION_ACCOUNT_CHANGE_KEY, [](StartViewController& s, const platform::Notification&) { s.loadMail(); });
    on(platform::ui::kApplicationDidBecomeActiveNotification,
       [](StartViewController& s, const platform::Notification&) { s.loadMail(); });
}

void StartViewController::loadLatestActivityWithProgress(bool asked) {
    std::shared_ptr<ProgressView> spinner;
    // The spinner appears only when the player asked, through the activity button.
    if (asked) spinner = ProgressView::showDelayedProgressInView(view());
    auto weak = weakSelf();
    // Each request gets a fresh id, and m_activityLoads maps it to its give-up timer.
    const uint64_t load = ++m_lastActivityLoad;
    // If neither callback has ended this load within kActivityWaitLimit seconds, the timer ends it
    // as if it were answered. The count check skips a load that has already ended.
    m_activityLoads[load] = platform::RunLoop::main().schedule(kActivityWaitLimit, [weak, load] {
        auto self = weak.lock();
        if (!self || !self->m_activityLoads.count(load)) return;
        Log::info("menu: the latest activity did not answer; the rating prompt waits no longer");
        self->activityLoadEnded(load);
    });
    SnakeAPI::activityApiGetLatestActivitySuccess(
        [weak, spinner, asked, load](const nlohmann::json& data) {
            // The spinner is dismissed before the lock, so it goes even when the menu is gone.
            if (spinner) spinner->dismiss();
            auto self = weak.lock();
            if (!self) return;
            auto item = ActivityItem::itemFromDict(data);
            // When asked, the panel always shows. Unasked, it is skipped only for an item of type
            // 1 whose coins were received: type 1 with coinReceived true shows nothing, while any
            // other type shows.
            if (asked || item->type() != 1 || !item->coinReceived()) ActivityView::showInView(self->view(), item);
            self->activityLoadEnded(load);
        },
        [weak, spinner, asked, load](const platform::Error& error) {
            if (spinner) spinner->dismiss();
            auto self = weak.lock();
            if (!self) return;
            // An error is shown only to a player who asked; the silent load on opening fails
            // quietly.
            if (asked) ConfirmView::showInView(self->view(), error.description);
            // Both callbacks end the load, which cancels its timer.
            self->activityLoadEnded(load);
        });
}

void StartViewController::activityLoadEnded(uint64_t load) {
    // A load can end twice, by its timer and then by a late reply. The second time finds nothing
    // to cancel but still re-checks the prompt.
    if (auto it = m_activityLoads.find(load); it != m_activityLoads.end()) {
        platform::RunLoop::main().cancel(it->second);
        m_activityLoads.erase(it);
    }
    askForRatingWhenFree();
}

void StartViewController::loadMail() {
    auto user = AccountManager::currentUser();
    // The uid is taken at request time; an empty one means no user was signed in.
    std::string uid = user ? user->userId() : "";
    auto weak = weakSelf();
    SnakeAPI::inboxApiGetMailListWithOffset(
        MailHelper::localPublicMailListTime(),
        [weak, uid](const nlohmann::json& data) {
            // A reply for an account that is no longer current would show another account's count.
            auto current = AccountManager::currentUser();
            // A reply to a signed-out request never updates the count, and neither does one whose
            // account has since changed.
            if (uid.empty() || !current || current->userId() != uid) return;
            // Public and user mail are merged into one list, and its unread items give the count.
            MailList list = MailHelper::mailListWithPublicMailList(
                MailItem::itemListFromArr(platform::jsonutil::member(data, "public_mail")),
                MailItem::itemListFromArr(platform::jsonutil::member(data, "user_mail")));
            if (auto self = weak.lock()) self->setMailUnreadCount(MailItem::unreadCount(list));
        },
        [](const platform::Error&) {});
}

void StartViewController::setMailUnreadCount(int64_t count) {
    if (m_badge) m_badge->setValue(count);
    // The mail button's badge and the app icon get the same count.
    platform::ui::Application::shared().setIconBadgeNumber(count);
}

void StartViewController::startGame(View*) {
    // Both game buttons share this guard, so a tap on either within kStartGuard (1 second) of a
    // start is dropped.
    if (m_gameStarting) return;
    setGameStarting();
    // The mode is passed on to the game screen, or to the guide that starts it later.
    startGameWithMode(1);
}

void StartViewController::startGame1(View*) {
    if (m_gameStarting) return;
    setGameStarting();
    startGameWithMode(2);
}

void StartViewController::setGameStarting() {
    m_gameStarting = true;
    auto weak = weakSelf();
    // The guard is released by the timer and not by the game appearing, so a tap after one second
    // passes again.
    platform::RunLoop::main().schedule(kStartGuard, [weak] {
        if (auto self = weak.lock()) self->m_gameStarting = false;
    });
}

void StartViewController::startGameWithMode(int64_t mode) {
    // HelpViewController sets this key when it loads, so the guide opens from a game button only
    // until it has been seen once.
    if (!PrefUtils::booleanPrefForKey(HELP_HAVE_SEEN_KEY)) {
        showHelpFromStart(true, mode);
        return;
    }
    presentScreen(makeGameViewController(mode));
}

std::shared_ptr<platform::ui::ViewController> StartViewController::makeGameViewController(int64_t mode) {
    auto game = std::make_shared<GameViewController>();
    game->setMode(mode);
    game->setModalTransitionStyle(platform::ui::ModalTransitionStyle::CrossDissolve);
    return game;
}

// The rules button opens the guide with its back button, mode 0 and no starter.
void StartViewController::rule(View*) { showHelpFromStart(false, 0); }

void StartViewController::showHelpFromStart(bool fromStart, int64_t mode) {
    auto help = std::make_shared<HelpViewController>();
    help->setEnterFromStart(fromStart);
    help->setMode(mode);
    if (fromStart) {
        // The guide dismisses itself without animation and then calls this starter, so the game is
        // presented from the menu. The starter holds the menu weakly.
        auto weak = weakSelf();
        help->setStartGame([weak](int64_t mode) {
            if (auto self = weak.lock()) self->presentScreen(makeGameViewController(mode));
        });
    }
    presentScreen(help);
}

void StartViewController::presentScreen(const std::shared_ptr<platform::ui::ViewController>& controller) {
    // A null controller is ignored.
    if (!controller) return;
    controller->setModalTransitionStyle(platform::ui::ModalTransitionStyle::CrossDissolve);
    presentViewController(controller, true);
}

void StartViewController::rank(View*) {
    presentScreen(std::make_shared<RankViewController>());
}

void StartViewController::userHeadPressed(View*) {
    auto user = AccountManager::currentUser();
    // With no user, or a user whose loginType is 1, the login screen opens instead of the profile.
    if (user && user->loginType() != 1) {
        presentScreen(ProfileViewController::create());
        return;
    }
    gotoLogin();
}

void StartViewController::gotoLogin() {
    presentScreen(LoginViewController::create());
}

void StartViewController::skin(View*) {
    presentScreen(std::make_shared<SkinViewController>());
}

void StartViewController::share(View*) {
    // The share tip is laid on the menu's view, so it counts as a popup for the rating prompt.
    ShareTipView::showInView(view(), sharedController());
}

void StartViewController::setting(View*) {
    // The settings panel is laid on the menu's view, where pressBegan can close it with Escape.
    AboutView::showInView(view());
}

void StartViewController::activity(View*) { loadLatestActivityWithProgress(true); }

bool StartViewController::pressBegan(platform::ui::Press press) {
    if (press != platform::ui::Press::Escape || !isViewLoaded()) return false;
    // Escape closes the settings or activity panel lying on top of the menu.
    const auto& subs = view()->subviews();
    if (subs.empty()) return false;
    // Only the topmost subview is examined, so a panel under another popup is not closed by
    // Escape.
    auto top = subs.back();
    if (auto about = std::dynamic_pointer_cast<AboutView>(top)) {
        about->back(nullptr);
        return true;
    }
    if (auto activity = std::dynamic_pointer_cast<ActivityView>(top)) {
        activity->back(nullptr);
        return true;
    }
    // Other presses and other top views return false and are not handled here.
    return false;
}

void StartViewController::mail(View*) {
    presentScreen(std::make_shared<MailViewController>());
}

void StartViewController::reloadUserInfoAndAlertCoinChange(bool show) {
    auto weak = weakSelf();
    SnakeAPI::userApiGetUserInfoSuccess(
        [weak, show](const nlohmann::json& data) {
            // The popup shows only when the user data is stored and show is true; the notification
            // path always passes true. Failures show nothing.
            if (!AccountManager::setUserWithDict(data, false)) return;
            auto self = weak.lock();
            if (self && show) ConfirmView::showInView(self->view(), kCoinMessage);
        },
        [](const platform::Error&) {});
}
