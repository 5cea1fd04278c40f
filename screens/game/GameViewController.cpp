/*
 * Runs one game screen. It binds the heads-up display from the layout, creates a 1136 × 640
 * GameScene and drives it from the app's frame callback. Touches on one half of the screen steer
 * the player's snake, and the speed button, Space or the secondary button boost it. Notifications
 * from the scene update length, kills, time and ranking, then show the end panel, whose answers
 * restart, share or leave. close() is the single teardown, reached from the destructor, back,
 * leaving the screen chain or app termination; m_closed then turns later callbacks into no-ops.
 */
#include "screens/game/GameViewController.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "game/scene/AudioHelper.h"
#include "game/scene/GameResources.h"
#include "platform/audio/MusicPlayer.h"
#include "platform/foundation/JsonUtil.h"
#include "platform/foundation/Log.h"
#include "platform/net/SocialClient.h"
#include "platform/ui/LayoutLoader.h"
#include "platform/ui/render/SpriteRendererView.h"
#include "platform/ui/render/ViewRenderer.h"
#include "screens/app/AppDelegate.h"
#include "screens/game/GameEndView.h"
#include "screens/game/ShareView.h"
#include "screens/kit/ProgressView.h"
#include "screens/kit/TipView.h"
#include "screens/share/SharePlatformView.h"
#include "screens/share/ShareSupport.h"
#include "screens/share/ShareTipView.h"
#include "services/api/SnakeAPI.h"
#include "services/cache/ImageDownloader.h"
#include "services/models/RankTodayBestItem.h"
#include "services/models/TopItem.h"
#include "services/prefs/PrefKeys.h"
#include "services/prefs/PrefUtils.h"
#include "services/util/NotificationNames.h"

using namespace platform;
using namespace platform::ui;
using platform::net::SocialClient;

namespace {

// Rank rows are found by tag: row i's name label has tag 1001 + i and its score label 2001 + i, so
// ten rows use 1001–1010 and 2001–2010.
constexpr int kRankRows = 10;
constexpr int64_t kRankNameTag = 1001;
constexpr int64_t kRankScoreTag = 2001;
// Orientation masks: both landscapes and portrait (a phone), and all four.
constexpr uint64_t kPhoneOrientations = 26;

// Null when the notification's object is not a nlohmann::json, so each handler skips other
// payloads.
const nlohmann::json* jsonObject(const Notification& n) {
    return std::any_cast<nlohmann::json>(&n.object);
}

}  // namespace

GameViewController::GameViewController() : ViewController("GameViewController") {
    // The scene's view is named in the screen's layout.
    static const bool registered = registerLayoutClass<graphics::SpriteRendererView>("SpriteRendererView");
    (void)registered;
    setModalTransitionStyle(ModalTransitionStyle::CrossDissolve);
    // Where the app sends Escape to a screen's back action: the end panel's back, only while it shows.
    registerAction("back:", [this](View*) {
        // A panel that has already been removed from its superview does not count, so once the
        // panel closes Escape does nothing here.
        if (auto panel = m_endView.lock(); panel && panel->superview()) panel->back(nullptr);
    });
}

GameViewController::~GameViewController() {
    // Ends the scene and music when the screen is destroyed without going through back; after an
    // earlier close() this returns at once.
    close();
}

uint64_t GameViewController::supportedInterfaceOrientations() const {
    return kPhoneOrientations;
}

// ---------------------------------------------------------------- loading

void GameViewController::viewDidLoad() {
    setupViews();
    setupGame();
    setupEvents();
    setupNotification();
    playBg();
    // The operation stores the reply; the next ranking update shows it.
    SnakeAPI::topListApiGetBestTodaySuccess([](const std::shared_ptr<RankTodayBestItem>&) {}, [](const Error&) {});
}

void GameViewController::setupViews() {
    auto root = view();
    for (int i = 0; i < kRankRows; ++i) {
        if (auto label = std::dynamic_pointer_cast<Label>(root->viewWithTag(kRankNameTag + i)))
            m_rankNameLabelArr.push_back(label);
        if (auto label = std::dynamic_pointer_cast<Label>(root->viewWithTag(kRankScoreTag + i)))
            m_rankScoreLabelArr.push_back(label);
    }
    // Defaults to the left-hand layout when no preference is stored.
    m_useLeftHand = PrefUtils::booleanPrefForKey(USE_LEFT_HAND, true);

    // Each control exists twice in the layout: the unsuffixed set shows for left-hand play and the
    // set ending in 1 for right-hand play, with the other set hidden.
    for (const char* name : {"directionOut1", "directionIn1", "speedup1"})
        if (auto v = outletView(name)) v->setHidden(m_useLeftHand);
    for (const char* name : {"directionOut", "directionIn", "speedup"})
        if (auto v = outletView(name)) v->setHidden(!m_useLeftHand);

    const std::string set = m_useLeftHand ? "" : "1";
    m_dirIn = outlet<ImageView>("directionIn" + set);
    m_dirOut = outlet<ImageView>("directionOut" + set);
    m_spup = outlet<Button>("speedup" + set);
    m_dirInXConstraint = constraintOutlet("directionInXConstraint" + set);
    m_dirInYConstraint = constraintOutlet("directionInYConstraint" + set);
    // The outer ring's horizontal constraint is named differently in each set, so its whole name
    // is chosen here instead of adding the suffix.
    m_dirOutXConstraint =
        constraintOutlet(m_useLeftHand ? "directionOutLeadingConstraint" : "directionOutTrailingConstraint1");
    m_dirOutBottomConstraint = constraintOutlet("directionOutBottomConstraint" + set);

    // Infinite mode shows no time, so its label is hidden.
    if (auto label = timeLabel(); label && m_mode == GameModeInfinite) label->setHidden(true);
    // The heads-up display changes a few times a second at most, over a scene that moves every
    // frame: each panel is drawn from a picture kept while it shows the same.
    for (const auto& label : {lengthLabel(), todayBestNameLabel()})
        if (auto panel = label ? label->superview() : nullptr; panel && panel != root) panel->setCachesDrawing(true);
    if (auto label = timeLabel()) label->setCachesDrawing(true);
    // The desktop is no tablet: the control sizes stay as the layout has them.
}

void GameViewController::setupGame() {
    // The scene is always 1136 × 640, whatever the window's size.
    m_gameScene = GameScene::initWithSize({1136, 640});
    m_gameScene->setMode(m_mode);
    if (auto sk = skView()) sk->presentScene(m_gameScene);
    m_gameScene->didMoveToView();
    // A game opened while the app is in the background waits for willEnterForeground to start its
    // frames.
    if (Application::shared().state() != ApplicationState::Background) startFrames();
}

void GameViewController::startFrames() {
    // Driven at the app's 60 Hz tick while the screen lives and the app is not in the background.
    std::weak_ptr<ViewController> weakSelf = sharedController();
    // The callback holds the screen weakly, so it never keeps a closed screen alive; resetting
    // m_frameToken is what stops it.
    m_frameToken = Application::shared().addFrameCallback([weakSelf] {
        auto self = std::static_pointer_cast<GameViewController>(weakSelf.lock());
        if (self && self->m_gameScene) {
            GameScenePtr scene = self->m_gameScene;  // a notification may close the screen mid-frame
            scene->runFrame();
        }
    });
}

void GameViewController::didEnterBackground() {
    // A hidden game stands still, as the scene's view does in the background: no frame
    // updates, the music held where it is. The countdown does not count the gap.
    m_frameToken.reset();
    if (m_player) m_player->pause();
}

void GameViewController::willEnterForeground() {
    // A closed screen stays stopped even when the app returns, because close() has already dropped
    // the scene.
    if (m_closed || !m_gameScene) return;
    if (m_player) m_player->resume();
    startFrames();
}

void GameViewController::setupEvents() {
    auto button = spup();
    if (!button) return;
    std::weak_ptr<ViewController> weakSelf = sharedController();
    // Pressing the boost button speeds the snake up; any release, inside, outside or cancelled,
    // slows it again, so the boost never sticks.
    button->addAction(TouchDown, [weakSelf](Control* sender) {
        if (auto self = std::static_pointer_cast<GameViewController>(weakSelf.lock())) self->speedup(sender);
    });
    button->addAction(TouchUpInside | TouchUpOutside | TouchCancel, [weakSelf](Control* sender) {
        if (auto self = std::static_pointer_cast<GameViewController>(weakSelf.lock())) self->speeddown(sender);
    });
}

void GameViewController::setupNotification() {
    auto& center = NotificationCenter::defaultCenter();
    std::weak_ptr<ViewController> weakSelf = sharedController();
    // Each handler captures the screen weakly and calls the member only while the screen exists.
    // The tokens are kept in m_observers, which close() clears.
    auto observe = [&](const char* name, void (GameViewController::*handler)(const Notification&)) {
        m_observers.push_back(center.addObserver(name, [weakSelf, handler](const Notification& n) {
            if (auto self = std::static_pointer_cast<GameViewController>(weakSelf.lock())) ((*self).*handler)(n);
        }));
    };
    observe(NOTIFICATION_UPDATE_LENGTH_AND_KILL, &GameViewController::updateLengthAndKill);
    observe(NOTIFICATION_UPDATE_TIME, &GameViewController::updateTime);
    observe(NOTIFICATION_UPDATE_RANK, &GameViewController::updateRank);
    observe(NOTIFICATION_SHOW_GAME_END, &GameViewController::showGameEnd);
    m_observers.push_back(
        center.addObserver(kApplicationDidEnterBackgroundNotification, [weakSelf](const Notification&) {
            if (auto self = std::static_pointer_cast<GameViewController>(weakSelf.lock())) self->didEnterBackground();
        }));
    m_observers.push_back(
        center.addObserver(kApplicationWillEnterForegroundNotification, [weakSelf](const Notification&) {
            if (auto self = std::static_pointer_cast<GameViewController>(weakSelf.lock())) self->willEnterForeground();
        }));
    // The app ending closes the game as any other way of leaving does.
    m_observers.push_back(center.addObserver(kApplicationWillTerminateNotification, [weakSelf](const Notification&) {
        if (auto self = std::static_pointer_cast<GameViewController>(weakSelf.lock())) self->close();
    }));
}

std::shared_ptr<graphics::SpriteRendererView> GameViewController::skView() const {
    return outlet<graphics::SpriteRendererView>("skView");
}

// ---------------------------------------------------------------- heads-up display

void GameViewController::updateLengthAndKill(const Notification& n) {
    const auto* object = jsonObject(n);
    if (!object) return;
    if (auto label = lengthLabel()) label->setText("长度 :" + std::to_string(jsonutil::integerAt(*object, "length")));
    if (auto label = killLabel()) label->setText("击杀 :" + std::to_string(jsonutil::integerAt(*object, "kill")));
}

void GameViewController::updateTime(const Notification& n) {
    const auto* object = jsonObject(n);
    if (!object) return;
    // A payload without a time string clears the label.
    if (auto label = timeLabel()) label->setText(jsonutil::stringAt(*object, "time").value_or(""));
}

void GameViewController::updateRank(const Notification& n) {
    const auto* items = std::any_cast<std::vector<TopItemPtr>>(&n.object);
    if (!items) return;
    // Rows are counted by the shorter of the two label lists, so a layout missing one tag loses a
    // row instead of indexing past either list.
    const size_t rows = std::min(m_rankNameLabelArr.size(), m_rankScoreLabelArr.size());
    for (size_t i = 0; i < rows; ++i) {
        const auto& name = m_rankNameLabelArr[i];
        const auto& score = m_rankScoreLabelArr[i];
        // Rows past the end of the list, and rows whose item is null, are cleared.
        if (i >= items->size() || !(*items)[i]) {
            // Fewer players than rows: the rest stay empty.
            name->setText("");
            score->setText("");
            continue;
        }
        const TopItem& item = *(*items)[i];
        // The player's own row uses kMyRowColor; every other row uses kRowColor.
        const Color color = item.isMySnake() ? kMyRowColor : kRowColor;
        name->setText(item.name());
        name->setTextColor(color);
        score->setText(std::to_string(item.length()));
        score->setTextColor(color);
    }
    // Today's best comes from what the request in viewDidLoad stored; while nothing is stored, the
    // two labels keep their layout text.
    if (auto best = RankTodayBestItem::bestItemToday()) {
        const bool limit = m_mode == GameModeLimit;
        // Limit mode shows the limit record; every other mode shows the infinite one.
        const std::string& name = limit ? best->limitBestName() : best->infiniteBestName();
        const int64_t score = limit ? best->limitBestScore() : best->infiniteBestScore();
        // The stored item holds both modes; a mode nobody has played today has neither a name
        // nor a score, and shows the same empty state as before anything was stored.
        const bool none = name.empty() && score == 0;
        if (auto label = todayBestNameLabel()) label->setText(none ? kNoBestText : name);
        if (auto label = todayBestScoreLabel()) label->setText(none ? kNoBestText : std::to_string(score));
    }
}

// ---------------------------------------------------------------- steering and boost

void GameViewController::touchesBegan(const TouchList& touches) {
    onTouchesBeganOrMovedWithTouches(touches, true);
}
void GameViewController::touchesMoved(const TouchList& touches) {
    onTouchesBeganOrMovedWithTouches(touches, false);
}
void GameViewController::touchesEnded(const TouchList& touches) {
    onTouchesEndedOrCancelledWithTouches(touches);
}
void GameViewController::touchesCancelled(const TouchList& touches) {
    onTouchesEndedOrCancelledWithTouches(touches);
}

namespace {

// Whether a touch at x (root view coordinates) lies on the steering half; the middle counts for neither.
bool onSteeringHalf(double x, double width, bool leftHand) {
    // On a view 1136 points wide, left-hand steering takes x < 568 and right-hand steering x >
    // 568; x == 568 counts for neither.
    const double half = width * 0.5;
    return leftHand ? x < half : x > half;
}

}  // namespace

void GameViewController::onTouchesBeganOrMovedWithTouches(const TouchList& touches, bool /*isBegan*/) {
    // Only the first touch steers, and touches that arrive before the view is loaded are ignored.
    if (touches.empty() || !isViewLoaded()) return;
    const TouchPtr& touch = touches.front();
    auto root = view();
    if (!onSteeringHalf(touch->locationInView(root.get()).x, root->frame().size.width, m_useLeftHand)) return;
    auto ring = dirOut();
    auto knob = dirIn();
    if (!ring || !knob) return;
    // Lays out first so the ring's and knob's frames are current before they are measured.
    root->layoutIfNeeded();
    // R is half the ring's width, and (dx, dy) is the touch measured from the point (R, R) in the
    // ring's own coordinates.
    const double R = ring->frame().size.width * 0.5;
    const Point p = touch->locationInView(ring.get());
    const double dx = p.x - R, dy = p.y - R;
    // The knob stops 5 points inside the ring's edge (never past its centre on a tiny ring).
    const double reach = std::max(0.0, R - knob->frame().size.width * 0.5 - 5);
    const double d = std::sqrt(dx * dx + dy * dy);
    // Ring 150 wide, knob 60 wide: R = 75 and reach = 75 − 30 − 5 = 40. A touch 100 points right
    // of centre gives d = 100, clamped to r = 40, so the x constant becomes 40 and the y constant
    // 0.
    const double r = d > reach ? reach : d;
    const double a = std::atan2(dy, dx);
    if (auto c = dirInXConstraint()) c->setConstant(r * std::cos(a));
    if (auto c = dirInYConstraint()) c->setConstant(r * std::sin(a));
    // The heading negates dy to flip the view's downward y. A touch straight above centre (dx 0,
    // dy −20) gives atan2(20, 0) = π/2, while the knob's y constant goes negative and moves it up.
    if (m_gameScene && m_gameScene->mySnake()) m_gameScene->mySnake()->setDestDirection(std::atan2(-dy, dx));
}

void GameViewController::onTouchesEndedOrCancelledWithTouches(const TouchList& touches) {
    if (touches.empty() || !isViewLoaded()) return;
    auto root = view();
    // A touch that ends on the other half leaves the knob where it is.
    if (!onSteeringHalf(touches.front()->locationInView(root.get()).x, root->frame().size.width, m_useLeftHand)) return;
    // The knob re-centres; the heading stays, so the snake keeps its course.
    if (auto c = dirInXConstraint()) c->setConstant(0);
    if (auto c = dirInYConstraint()) c->setConstant(0);
}

void GameViewController::speedup(View*) {
    if (m_gameScene && m_gameScene->mySnake()) m_gameScene->mySnake()->setSpeedUp(true);
}

void GameViewController::speeddown(View*) {
    if (m_gameScene && m_gameScene->mySnake()) m_gameScene->mySnake()->setSpeedUp(false);
}

bool GameViewController::pressBegan(Press press) {
    switch (press) {
        // Space and the secondary button both drive the boost, and returning true marks the press
        // as handled.
        case Press::Space:
        case Press::SecondaryButton:
            pressBoost(true);
            return true;
        case Press::Escape: {
            // The platform sheet over the end panel closes first, as a touch beside it would (the
            // paste offer answers Escape itself, as an alert does, before the screen hears it).
            const ViewPtr top = isViewLoaded() && !view()->subviews().empty() ? view()->subviews().back() : nullptr;
            if (auto sheet = std::dynamic_pointer_cast<SharePlatformView>(top)) {
                sheet->removeFromSuperview();
                return true;
            }
            // Only the end panel has a way back; during play Escape does nothing.
            if (auto panel = m_endView.lock(); panel && panel->superview()) {
                panel->back(nullptr);
                return true;
            }
            return false;
        }
    }
    return false;
}

void GameViewController::pressEnded(Press press) {
    if (press == Press::Space || press == Press::SecondaryButton) pressBoost(false);
}

void GameViewController::pressBoost(bool down) {
    auto button = spup();
    if (down) {
        // m_boostPresses counts held keys. With Space and the secondary button both down, only the
        // first press sends TouchDown and only the last release sends TouchUpInside. The count
        // still rises when the button is missing.
        if (m_boostPresses++ > 0 || !button) return;
        button->setHighlighted(true);
        button->sendActions(TouchDown);
    } else {
        // A release with nothing counted is ignored, so the count never goes below zero.
        if (m_boostPresses == 0) return;
        if (--m_boostPresses > 0 || !button) return;
        button->setHighlighted(false);
        button->sendActions(TouchUpInside);
    }
}

// ---------------------------------------------------------------- music

void GameViewController::playBg() {
    if (!AudioHelper::backgroundAudioEnabled() || m_closed) return;
    Error error;
    auto player = audio::MusicPlayer::create(GameResources::soundPath("bg", "mp3"), &error);
    if (!player) {
        Log::error(format("audio player error : %s", error.description.c_str()));
        return;
    }
    player->setNumberOfLoops(-1);
    m_player = std::move(player);
    m_player->play();
    // The music starts and is paused at once when the app is in the background, so
    // willEnterForeground's resume continues it.
    if (Application::shared().state() == ApplicationState::Background) m_player->pause();
}

bool GameViewController::isMusicPaused() const {
    return m_player && m_player->isPaused();
}

void GameViewController::stopBg() {
    // Stops whatever plays, even when the switch went off since it started.
    if (!m_player) return;
    m_player->stop();
    // Dropping the player means a later playBg creates a new one, starting from the beginning.
    m_player.reset();
}

// ---------------------------------------------------------------- the end

void GameViewController::showGameEnd(const Notification& n) {
    const auto* object = jsonObject(n);
    // Ignored when the payload is not JSON or the screen is closed.
    if (!object || m_closed) return;
    const int64_t length = jsonutil::integerAt(*object, "length");
    const int64_t kill = jsonutil::integerAt(*object, "kill");
    // The music stops while the panel shows; again restarts it through playBg.
    stopBg();
    std::weak_ptr<ViewController> weakSelf = sharedController();
    // The callback holds the screen weakly and ignores events after close(). length is captured so
    // a later share uses the final length.
    m_endView = GameEndView::showInView(view(), length, kill, [weakSelf, length](int64_t event) {
        auto self = std::static_pointer_cast<GameViewController>(weakSelf.lock());
        if (!self || self->m_closed) return;
        switch (event) {
            // Again restarts the scene in place; back ends the game and leaves the screen.
            case GameEndEventAgain:
                self->playBg();
                if (self->m_gameScene) self->m_gameScene->restartGame();
                break;
            case GameEndEventBack:
                self->stopBg();
                if (self->m_gameScene) self->m_gameScene->gameOver();
                self->dismissController();
                break;
            case GameEndEventShare:
                self->shareResult(length);
                break;
            default:
                break;
        }
    });
}

void GameViewController::dismissController() {
    // Tears down first, so the scene and music are gone before the dismissal; the later close()
    // from viewDidDisappear then returns at once.
    close();
    dismissViewController(true);
}

void GameViewController::viewDidDisappear(bool animated) {
    ViewController::viewDidDisappear(animated);
    // Gone from the screen chain (its back, or a presenter closing everything above it).
    if (!presentingViewController()) close();
}

void GameViewController::close() {
    // The teardown runs once; every later call, including the destructor's, returns here.
    if (m_closed) return;
    m_closed = true;
    // Frames and observers are dropped first, so no frame or notification reaches the scene while
    // it is taken apart.
    m_frameToken.reset();
    m_observers.clear();
    stopBg();
    if (m_gameScene) {
        // Ends the game: the shared grid lets go of its snakes, the scene of its children.
        m_gameScene->gameOver();
        m_gameScene->removeAllChildren();
        // The scene's view is cleared only when the view is loaded; a screen whose view never
        // loaded skips this step.
        if (isViewLoaded())
            if (auto sk = skView()) sk->presentScene(nullptr);
        m_gameScene.reset();
    }
}

// ---------------------------------------------------------------- sharing the result

void GameViewController::shareResult(int64_t length) {
    auto root = view();
    // One spinner covers both requests, and every path, success or failure, dismisses it.
    auto spinner = ProgressView::showProgressInView(root);
    std::weak_ptr<ViewController> weakSelf = sharedController();
    // Tips show only while the screen is alive and open, but the spinner is dismissed either way.
    auto toast = [weakSelf](const std::string& message) {
        auto self = std::static_pointer_cast<GameViewController>(weakSelf.lock());
        if (self && !self->m_closed) TipView::showInView(self->view(), message);
    };
    SnakeAPI::configApiGetShareQrCodeUrlSuccess(
        [weakSelf, spinner, length, toast](const nlohmann::json& data) {
            const auto url = jsonutil::stringAt(data, "share_qr_code_url");
            if (!url || url->empty()) {
                // Nothing to fetch: a failure, not a request for an empty address.
                spinner->dismiss();
                toast("获取二维码失败");
                return;
            }
            ImageDownloader::sharedDownloader()->downloadImageIfNeed(
                *url, [weakSelf, spinner, length, toast](const std::optional<std::string>&, graphics::ImagePtr image,
                                                         const std::optional<Error>& error) {
                    spinner->dismiss();
                    // A reply with neither an error nor an image still counts as a failure and
                    // shows the generic message.
                    if (error || !image) {
                        toast(error ? error->description : "获取二维码失败");
                        return;
                    }
                    auto self = std::static_pointer_cast<GameViewController>(weakSelf.lock());
                    // The share sheet opens only if the screen is still open when the image
                    // arrives.
                    if (self && !self->m_closed) self->shareWithLength(length, image);
                });
        },
        [spinner, toast](const Error& error) {
            spinner->dismiss();
            toast(error.description);
        });
}

void GameViewController::shareWithLength(int64_t length, const graphics::ImagePtr& qrCodeImage) {
    // Held weakly: the sheet lives in this screen's view, which this screen owns.
    std::weak_ptr<ViewController> weakSelf = sharedController();
    SharePlatformView::showInView(view(), AppDelegate::sharePlatforms(),
                                  [weakSelf, length, qrCodeImage](const std::string& platform) {
                                      auto self = std::static_pointer_cast<GameViewController>(weakSelf.lock());
                                      if (!self || self->m_closed) return;
                                      // Platforms that shouldPreventOpenURLWithSharePlatform
                                      // selects get the copy-and-offer tip with the share title
                                      // and URL, instead of a posted image.
                                      if (ConfigHelper::shouldPreventOpenURLWithSharePlatform(platform))
                                          self->showShareTipWithPlatformName(platform);
                                      else
                                          self->shareWithPlatform(platform, length, qrCodeImage);
                                  });
}

void GameViewController::showShareTipWithPlatformName(const std::string& platform) {
    const auto config = share::config();
    ShareTipView::copyTextAndOfferPlatform(view(), platform, config->shareTitle() + " " + config->shareUrl());
}

void GameViewController::shareWithPlatform(const std::string& platform, int64_t length,
                                           const graphics::ImagePtr& qrCodeImage) {
    // The share card is drawn off-screen: filled with the length and the code image, laid out,
    // then rendered at the screen's scale into the single image that is posted.
    auto card = ShareView::load();
    if (!card) return;
    if (auto label = card->length()) label->setText(std::to_string(length));
    if (auto qr = card->qrCodeImageView()) qr->setImage(qrCodeImage);
    const graphics::ImagePtr image = imageWithView(*card);

    const auto config = share::config();
    // The client is set to send an image for both message kinds, and the credentials are
    // registered with the share URL before the title, text and post are set.
    SocialClient::setShareWeChatMessageType(SocialClient::kWeChatMessageImage);
    SocialClient::setShareQQMessageType(SocialClient::kQQMessageImage);
    share::registerCredentials(config->shareUrl());
    SocialClient::setShareTitle(config->shareTitle());
    SocialClient::setShareSinaText(config->sinaShareText());
    SocialClient::postShare(platform, config->shareText(), image, nullptr);
}

graphics::ImagePtr GameViewController::imageWithView(View& view) {
    // Layout runs first so the rendered image reflects the sizes of the filled-in labels.
    view.layoutIfNeeded();
    return graphics::renderViewToImage(view, Screen::scale());
}
