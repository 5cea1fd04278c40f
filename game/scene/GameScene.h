#pragma once
// One game of 21 snakes, frame by frame: set-up, the countdown of the time-limited mode, the
// camera, the live ranking, the world's step with removal and respawn, the end with its sound,
// notifications and score report, restart and close.
//
// The scene reports to the game screen with four notifications, posted synchronously from the
// frame update, whose objects are:
//   NOTIFICATION_UPDATE_LENGTH_AND_KILL, NOTIFICATION_SHOW_GAME_END: json {"length": n, "kill": n}
//   NOTIFICATION_UPDATE_TIME: json {"time": "mm:ss"}
//   NOTIFICATION_UPDATE_RANK: std::vector<TopItemPtr>, longest first
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "game/world/Snake.h"
#include "platform/sprite/Scene.h"
#include "platform/sprite/Sprite.h"

inline constexpr int64_t GameModeLimit = 1;
inline constexpr int64_t GameModeInfinite = 2;

class GameScene : public platform::sprite::Scene {
public:
    // The scene's own size: the game screen makes it 1136 × 640 and shows it by aspect fill.
    static std::shared_ptr<GameScene> initWithSize(platform::Size size);
    ~GameScene() override;

    int64_t mode() const { return m_mode; }
    void setMode(int64_t mode) { m_mode = mode; }
    const SnakePtr& mySnake() const { return m_mySnake; }

    // Called once when the scene is shown: builds the layers and the background and sets up
    // the first game.
    void didMoveToView();
    // One frame of the game (the time stamp is not used: motion is counted in frames).
    void update(double currentTime);
    // One frame at the fixed rate: the game's update, then every running action.
    void runFrame();
    void restartGame();
    void gameOver();

    // The steps of a frame and of a game, in their order of use.
    void setupGame();
    void gameUpdate();
    void updateTimeWithMySnake(const SnakePtr& snake);
    void updateTimeWithCountdownSeconds(int64_t seconds);
    void updateRankWithMySnake(const SnakePtr& snake);
    void updateLength(int64_t length, int64_t kill);
    void updateRank();
    void showGameEndWithMySnake(const SnakePtr& snake);
    void showGameEndWithLength(int64_t length, int64_t kill);
    void setupBg();
    void updateMapScaleAndPositionWithMySnake(const SnakePtr& snake);

    // State, read by tests and tools.
    const std::vector<SnakePtr>& snakes() const { return m_snakes; }
    const platform::sprite::NodePtr& rootLayer() const { return m_rootLayer; }
    const platform::sprite::NodePtr& bgLayer() const { return m_bgLayer; }
    const platform::sprite::NodePtr& gameLayer() const { return m_gameLayer; }
    const std::vector<platform::sprite::SpritePtr>& bgSprites() const { return m_bgSprites; }
    const std::vector<platform::sprite::SpritePtr>& borderSprites() const { return m_borderSprites; }
    bool gameEnd() const { return m_gameEnd; }
    bool gameEndShow() const { return m_gameEndShow; }
    uint64_t lastUpdateTime() const { return m_lastUpdateTime; }
    int64_t countdownMiliSeconds() const { return m_countdownMiliSeconds; }
    // The part of the world the camera showed at its last step.
    platform::Rect visibleRect() const { return m_visibleRect; }

    // The process-wide rank frame counter, shared by every scene.
    static int64_t rankFrameCounter();
    static void setRankFrameCounterForTesting(int64_t value);

    // Sends the score of an ended game to the game server; tests replace it.
    using ScoreReporter = std::function<void(int64_t length, int64_t kill, int64_t gameMode)>;
    static void setScoreReporter(ScoreReporter reporter);
    static void reportScore(int64_t length, int64_t kill, int64_t gameMode);

    static constexpr int64_t kStartCountdownMiliSeconds = 300000;
    static constexpr int kComputerSnakes = 20;
    static constexpr int kFoodCount = 512;
    static constexpr double kFrameSeconds = 1.0 / 60;

protected:
    GameScene() = default;

private:
    platform::sprite::NodePtr m_rootLayer;
    platform::sprite::NodePtr m_bgLayer;
    platform::sprite::NodePtr m_gameLayer;
    std::vector<platform::sprite::SpritePtr> m_bgSprites;
    std::vector<platform::sprite::SpritePtr> m_borderSprites;
    bool m_gameEnd = false;
    bool m_gameEndShow = false;
    uint64_t m_lastUpdateTime = 0;
    int64_t m_countdownMiliSeconds = kStartCountdownMiliSeconds;
    std::vector<SnakePtr> m_snakes;
    SnakePtr m_mySnake;
    int64_t m_mode = 0;

    std::vector<SnakePtr> m_nextSnakes;  // the removal pass's new list, reused
    platform::Rect m_visibleRect;
};

using GameScenePtr = std::shared_ptr<GameScene>;
