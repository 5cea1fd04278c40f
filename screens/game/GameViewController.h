#pragma once
// The game screen: hosts one GameScene full screen, lays the heads-up display over it (length,
// kills, remaining time, the live top ten, today's best of the mode), steers the player's snake
// through a ring and knob on one half of the screen, feeds the boost button, plays the looping
// background music, and at the end shows the end panel (share, again, back).
//
// The menu makes it, sets the mode and presents it; it closes itself. However it closes (its
// back, a presenter closing everything above it, the app ending) the music stops, the game ends
// and every observer and the frame callback are released.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/scene/GameScene.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/ViewController.h"

namespace platform::audio {
class MusicPlayer;
}
namespace platform::graphics {
class SpriteRendererView;
}

class GameViewController : public platform::ui::ViewController {
public:
    GameViewController();
    ~GameViewController() override;

    // 1 time-limited (GameModeLimit), 2 endless (GameModeInfinite); set before presenting.
    int64_t mode() const { return m_mode; }
    void setMode(int64_t mode) { m_mode = mode; }

    void viewDidLoad() override;
    void viewDidDisappear(bool animated) override;
    bool pressBegan(platform::ui::Press press) override;
    void pressEnded(platform::ui::Press press) override;

    void setupViews();
    void setupGame();
    void setupEvents();
    void setupNotification();

    // The scene's four notifications.
    void updateLengthAndKill(const platform::Notification& notification);
    void updateTime(const platform::Notification& notification);
    void updateRank(const platform::Notification& notification);
    void showGameEnd(const platform::Notification& notification);

    void touchesBegan(const platform::ui::TouchList& touches) override;
    void touchesMoved(const platform::ui::TouchList& touches) override;
    void touchesEnded(const platform::ui::TouchList& touches) override;
    void touchesCancelled(const platform::ui::TouchList& touches) override;
    void onTouchesBeganOrMovedWithTouches(const platform::ui::TouchList& touches, bool isBegan);
    void onTouchesEndedOrCancelledWithTouches(const platform::ui::TouchList& touches);

    void speedup(platform::ui::View* sender);
    void speeddown(platform::ui::View* sender);

    void playBg();
    void stopBg();

    // The result share: the QR code, then the platform sheet, then the chosen path.
    void shareResult(int64_t length);
    void shareWithLength(int64_t length, const platform::graphics::ImagePtr& qrCodeImage);
    void showShareTipWithPlatformName(const std::string& platform);
    void shareWithPlatform(const std::string& platform, int64_t length,
                           const platform::graphics::ImagePtr& qrCodeImage);
    // Draws a view (laid out at its own size) into an image at the screen's scale.
    static platform::graphics::ImagePtr imageWithView(platform::ui::View& view);

    void dismissController();

    bool shouldAutorotate() const { return true; }
    uint64_t supportedInterfaceOrientations() const;
    bool prefersStatusBarHidden() const { return true; }

    // --- state, read by tests ---
    const GameScenePtr& gameScene() const { return m_gameScene; }
    bool useLeftHand() const { return m_useLeftHand; }
    bool isMusicPlaying() const { return m_player != nullptr; }
    bool isMusicPaused() const;
    const std::vector<std::shared_ptr<platform::ui::Label>>& rankNameLabelArr() const { return m_rankNameLabelArr; }
    const std::vector<std::shared_ptr<platform::ui::Label>>& rankScoreLabelArr() const { return m_rankScoreLabelArr; }
    bool isClosed() const { return m_closed; }

    // Outlets (weak, into the layout).
    std::shared_ptr<platform::graphics::SpriteRendererView> skView() const;
    std::shared_ptr<platform::ui::Label> lengthLabel() const { return outlet<platform::ui::Label>("lengthLabel"); }
    std::shared_ptr<platform::ui::Label> killLabel() const { return outlet<platform::ui::Label>("killLabel"); }
    std::shared_ptr<platform::ui::Label> timeLabel() const { return outlet<platform::ui::Label>("timeLabel"); }
    std::shared_ptr<platform::ui::Label> todayBestNameLabel() const {
        return outlet<platform::ui::Label>("todayBestNameLabel");
    }
    std::shared_ptr<platform::ui::Label> todayBestScoreLabel() const {
        return outlet<platform::ui::Label>("todayBestScoreLabel");
    }
    // The visible steering set, chosen at load.
    std::shared_ptr<platform::ui::ImageView> dirOut() const { return m_dirOut.lock(); }
    std::shared_ptr<platform::ui::ImageView> dirIn() const { return m_dirIn.lock(); }
    std::shared_ptr<platform::ui::Button> spup() const { return m_spup.lock(); }
    std::shared_ptr<platform::ui::LayoutConstraint> dirInXConstraint() const { return m_dirInXConstraint.lock(); }
    std::shared_ptr<platform::ui::LayoutConstraint> dirInYConstraint() const { return m_dirInYConstraint.lock(); }
    std::shared_ptr<platform::ui::LayoutConstraint> dirOutXConstraint() const { return m_dirOutXConstraint.lock(); }
    std::shared_ptr<platform::ui::LayoutConstraint> dirOutBottomConstraint() const {
        return m_dirOutBottomConstraint.lock();
    }

    // The ranking rows' colours.
    static constexpr platform::graphics::Color kMyRowColor = platform::graphics::Color::rgb(255, 0, 0);
    static constexpr platform::graphics::Color kRowColor = platform::graphics::Color::rgb(86, 96, 105);
    // Today's best of a mode that has none yet, as the layout shows it before any is stored.
    static constexpr const char* kNoBestText = "--";

private:
    // Ends everything the screen runs; safe to call more than once.
    void close();
    // The scene's frame updates at the app's tick.
    void startFrames();
    // The app's life cycle: in the background the game stands still.
    void didEnterBackground();
    void willEnterForeground();
    // The boost button's events from desktop presses: down on the first held, up on the last.
    void pressBoost(bool down);

    GameScenePtr m_gameScene;
    std::unique_ptr<platform::audio::MusicPlayer> m_player;
    bool m_useLeftHand = true;
    int64_t m_mode = 0;
    bool m_closed = false;
    int m_boostPresses = 0;
    std::vector<std::shared_ptr<platform::ui::Label>> m_rankNameLabelArr;
    std::vector<std::shared_ptr<platform::ui::Label>> m_rankScoreLabelArr;

    std::weak_ptr<platform::ui::ImageView> m_dirOut;
    std::weak_ptr<platform::ui::ImageView> m_dirIn;
    std::weak_ptr<platform::ui::Button> m_spup;
    std::weak_ptr<platform::ui::LayoutConstraint> m_dirInXConstraint;
    std::weak_ptr<platform::ui::LayoutConstraint> m_dirInYConstraint;
    std::weak_ptr<platform::ui::LayoutConstraint> m_dirOutXConstraint;
    std::weak_ptr<platform::ui::LayoutConstraint> m_dirOutBottomConstraint;
    std::weak_ptr<class GameEndView> m_endView;

    std::vector<platform::ObserverToken> m_observers;
    platform::ui::FrameCallbackToken m_frameToken;
};
