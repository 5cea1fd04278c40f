/*
 * Runs one game on the shared map. Setup lays the player's snake and the computer snakes and
 * scatters food. Each frame then runs the limit-mode countdown, the end check or the camera, then
 * the rank tick and the world step. The world step moves every snake, checks every head, removes
 * the dead and puts a fresh computer snake in each dead computer snake's place. Progress goes out
 * as notifications for time, length and kill, rank and game end, and the final score goes to a
 * replaceable reporter. The rank frame counter is process-wide and outlives any scene.
 */
#include "game/scene/GameScene.h"

#include <algorithm>
#include <any>
#include <cmath>

#include <nlohmann/json.hpp>

#include "game/scene/AudioHelper.h"
#include "game/scene/BgHelper.h"
#include "game/world/GameMapManager.h"
#include "game/world/NodeSprite.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Random.h"
#include "services/api/SnakeAPI.h"
#include "services/models/TopItem.h"
#include "services/util/NotificationNames.h"
#include "services/util/NotificationUtils.h"

using platform::Point;
using platform::Rect;
using platform::Size;
using platform::sprite::Node;

namespace {

// Frames counted since the last rank post; it belongs to the process, so restarts and new scenes
// carry it on.
int64_t g_rankFrameCounter = 0;

// Sends the score through the API and only logs the outcome either way.
void defaultReporter(int64_t length, int64_t kill, int64_t gameMode) {
    SnakeAPI::topListApiScoreWithLength(
        length, kill, gameMode, [](const nlohmann::json&) { platform::Log::info("上报成功"); },
        [](const platform::Error& error) {
            platform::Log::info(platform::format("上报失败 %s", error.description.c_str()));
        });
}

// Replaced through setScoreReporter, where an empty reporter brings this default back.
GameScene::ScoreReporter g_reporter = defaultReporter;

// Segment count of computer snake i at the start of a game; draws a random number only for
// the first eight.
int64_t startSegments(int i) {
    // Snakes 0 to 2 get 30 to 49 segments, 3 to 7 get 10 to 19, and every later one gets 5.
    if (i <= 2) return 30 + platform::Random::next32() % 20;
    if (i <= 7) return 10 + platform::Random::next32() % 10;
    return 5;
}

// An empty body gives the origin, so callers need no check of their own.
Point headPosition(const Snake& snake) {
    const auto& nodes = snake.bodyNodes();
    return nodes.empty() ? Point{} : nodes.front()->position();
}

nlohmann::json lengthAndKill(int64_t length, int64_t kill) {
    return {{"length", length}, {"kill", kill}};
}

}  // namespace

std::shared_ptr<GameScene> GameScene::initWithSize(Size size) {
    std::shared_ptr<GameScene> scene(new GameScene());
    scene->setSize(size);
    // The hook drops the result of playSoundFile, so a sound that cannot play is silent.
    scene->setSoundPlayer([](const std::string& fileName) { AudioHelper::playSoundFile(fileName); });
    return scene;
}

GameScene::~GameScene() {
    platform::Log::info("GameScene dealloc");
}

int64_t GameScene::rankFrameCounter() {
    return g_rankFrameCounter;
}
void GameScene::setRankFrameCounterForTesting(int64_t value) {
    g_rankFrameCounter = value;
}
void GameScene::setScoreReporter(ScoreReporter reporter) {
    g_reporter = reporter ? std::move(reporter) : ScoreReporter(defaultReporter);
}
void GameScene::reportScore(int64_t length, int64_t kill, int64_t gameMode) {
    g_reporter(length, kill, gameMode);
}

void GameScene::didMoveToView() {
    setBackgroundColor(platform::graphics::Color::black());
    // Flags and countdown are reset before the layers are built; both layers hang under the root
    // layer, so the camera's scale and position move them together.
    m_gameEnd = false;
    m_lastUpdateTime = 0;
    m_countdownMiliSeconds = kStartCountdownMiliSeconds;
    m_gameEndShow = false;

    m_rootLayer = Node::create();
    m_bgLayer = Node::create();
    m_gameLayer = Node::create();
    addChild(m_rootLayer);
    m_rootLayer->addChild(m_bgLayer);
    m_rootLayer->addChild(m_gameLayer);
    setupBg();
    setupGame();
}

void GameScene::setupBg() {
    m_bgSprites.clear();
    // One screen of tiles at the origin until the first camera update replaces it.
    BgHelper::setBgWithBgLayer(m_bgLayer, m_bgSprites, platform::makeRect(0, 0, 1136, 640));
    m_borderSprites.clear();
    BgHelper::setupBorderWidthBgLayer(m_bgLayer, m_borderSprites);
}

void GameScene::setupGame() {
    auto& map = GameMapManager::sharedManager();
    m_snakes.clear();
    // The player's snake is laid first, on the empty grid, and the computer snakes keep out of its
    // first ways; it moves last in every frame, after them.
    SnakePtr mine;
    // The index -1 makes the player's snake, with 5 segments; 0 to kComputerSnakes - 1 make the
    // computer snakes.
    for (int i = -1; i < kComputerSnakes; ++i) {
        auto snake =
            Snake::randomSnakeInGameLayer(m_gameLayer, i < 0, i < 0 ? 5 : startSegments(i), false, Point{0, 0});
        if (!snake) {
            // Only an empty skin catalogue gets here; without a player's snake the frames do nothing.
            platform::Log::error("game not started: no snake could be made");
            return;
        }
        if (i < 0) {
            mine = snake;
        } else {
            m_snakes.push_back(snake);
        }
        map.addSnake(snake);
    }
    m_mySnake = mine;
    m_snakes.push_back(mine);
    for (int i = 0; i < kFoodCount; ++i) NodeSprite::randomFoodInGameLayer(m_gameLayer);
}

void GameScene::update(double /*currentTime*/) {
    if (!m_mySnake) {
        // Before set-up nothing runs. After a close the frames that still come only count
        // toward the process's ranking tick, as every frame does; with no snake in play there
        // is nothing to post, place or move.
        if (m_rootLayer) g_rankFrameCounter += 1;
        return;
    }
    updateTimeWithMySnake(m_mySnake);
    // A dead player ends the game at once; a game already ended by the clock keeps reaching
    // showGameEndWithMySnake, which does its work only the first time. Only a live, running game
    // moves the camera.
    if (m_mySnake->dead()) {
        m_gameEnd = true;
        showGameEndWithMySnake(m_mySnake);
    } else if (m_gameEnd) {
        showGameEndWithMySnake(m_mySnake);
    } else {
        updateMapScaleAndPositionWithMySnake(m_mySnake);
    }
    // The rank tick and the world step run after the end too, so the world keeps moving behind the
    // end screen.
    updateRankWithMySnake(m_mySnake);
    gameUpdate();
}

void GameScene::runFrame() {
    update(currentTime());
    Scene::update(kFrameSeconds);
}

void GameScene::gameUpdate() {
    auto& map = GameMapManager::sharedManager();
    // Every snake moves before any head is checked, so each check sees all snakes at their new
    // places.
    for (const auto& snake : m_snakes) snake->move();
    for (const auto& snake : m_snakes) {
        if (snake->bodyData().empty()) continue;
        // A copy: eating during the check may grow the trail and move its storage.
        const SnakeNodePtr head = snake->bodyData()[0];
        map.checkCollisionAndPerformAIWithSnakeNode(head);
    }

    bool anyDead = false;
    for (const auto& snake : m_snakes) anyDead = anyDead || snake->dead();
    if (!anyDead) return;

    // Survivors go into m_nextSnakes, which is then swapped in. A replacement takes the dead
    // computer snake's place in the order. A dead player's snake is dropped with no replacement,
    // while m_mySnake still holds it.
    m_nextSnakes.clear();
    for (const auto& snake : m_snakes) {
        if (!snake->dead()) {
            m_nextSnakes.push_back(snake);
            continue;
        }
        map.removeSnake(snake);
        snake->die();
        // Plays the kill sound once for each snake the player killed in this step.
        if (m_mySnake && snake->killBySnakeId() == m_mySnake->snakeId()) {
            AudioHelper::playGameAudioWithLayer(m_bgLayer, 0);
        }
        if (snake != m_mySnake) {
            // Replacements are five segments long and are placed using the player's head position.
            const Point mine = m_mySnake ? headPosition(*m_mySnake) : Point{};
            auto replacement = Snake::randomSnakeInGameLayer(m_gameLayer, false, 5, true, mine);
            if (replacement) {
                map.addSnake(replacement);
                m_nextSnakes.push_back(replacement);
            }
        }
    }
    m_snakes.swap(m_nextSnakes);
    m_nextSnakes.clear();
}

void GameScene::updateTimeWithMySnake(const SnakePtr& snake) {
    // Only limit mode counts down.
    if (m_mode != GameModeLimit) return;
    const int64_t wall = platform::Clock::current().wallMillis();
    const uint64_t now = wall > 0 ? static_cast<uint64_t>(wall) : 0;
    uint64_t last = m_lastUpdateTime;
    // The first frame, a stall of 1001 ms or more and a clock that stands or goes back count nothing.
    if (now <= last || last == 0 || now - last >= 1001) last = now;
    const int64_t old = m_countdownMiliSeconds;
    // Example: 3000 ms left, last frame at 10000 and now 10016 give 2984 ms; the whole seconds 3
    // and 2 differ, so 00:02 is posted.
    m_countdownMiliSeconds = old - static_cast<int64_t>(now - last);
    m_lastUpdateTime = now;

    const int64_t a = old / 1000;
    const int64_t b = m_countdownMiliSeconds / 1000;
    if (a == b) return;
    // Integer division makes 0 to -999 ms share second 0, so the game ends on reaching -1000 ms, a
    // second after 00:00. The end branch is also taken on any later second change once the game
    // has ended. The player's snake then turns AI-driven, with its eyes turned half round.
    if (m_countdownMiliSeconds >= -999 && !m_gameEnd) {
        updateTimeWithCountdownSeconds(b);
        return;
    }
    m_gameEnd = true;
    if (snake && !snake->dead()) {
        snake->setUseAI(true);
        snake->setEyeDirectionOffset(3.141592653589793);
        snake->setWreckEyeDirectionOffset(3.141592653589793);
    }
}

void GameScene::updateTimeWithCountdownSeconds(int64_t seconds) {
    // Minutes and seconds, so 125 gives 02:05.
    const std::string text = platform::format("%02ld:%02ld", static_cast<long>(seconds / 60),
                                              static_cast<long>(seconds - 60 * (seconds / 60)));
    NotificationUtils::sendNotification(NOTIFICATION_UPDATE_TIME, nlohmann::json{{"time", text}});
}

void GameScene::updateRankWithMySnake(const SnakePtr& snake) {
    // Posts on the frame that finds 30 already counted, which is every 31st frame, and then
    // restarts from zero; after the end the count keeps rising with nothing posted.
    const int64_t old = g_rankFrameCounter;
    g_rankFrameCounter = old + 1;
    if (old >= 30 && !m_gameEnd) {
        updateLength(snake->length(), snake->kill());
        updateRank();
        g_rankFrameCounter = 0;
    }
}

void GameScene::updateLength(int64_t length, int64_t kill) {
    NotificationUtils::sendNotification(NOTIFICATION_UPDATE_LENGTH_AND_KILL, lengthAndKill(length, kill));
}

void GameScene::updateRank() {
    // The sort works on a copy, so m_snakes keeps its move order.
    std::vector<SnakePtr> sorted = m_snakes;
    // Equal lengths keep their play order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const SnakePtr& a, const SnakePtr& b) { return a->length() > b->length(); });
    std::vector<TopItemPtr> items;
    items.reserve(sorted.size());
    for (const auto& snake : sorted) {
        auto item = std::make_shared<TopItem>();
        item->setName(snake->name());
        item->setLength(snake->length());
        item->setIsMySnake(snake->isMySnake());
        items.push_back(std::move(item));
    }
    NotificationUtils::sendNotification(NOTIFICATION_UPDATE_RANK, items);
}

void GameScene::showGameEndWithMySnake(const SnakePtr& snake) {
    // Runs once per game; set-up and restart clear m_gameEndShow.
    if (m_gameEndShow || !snake) return;
    m_gameEndShow = true;
    // Sound 1 plays for a dead player and 2 for a timed end. The score goes out with mode 2 in
    // limit mode and 1 otherwise.
    AudioHelper::playGameAudioWithLayer(shared_from_this(), snake->dead() ? 1 : 2);
    const int64_t length = snake->length();
    const int64_t kill = snake->kill();
    updateLength(length, kill);
    showGameEndWithLength(length, kill);
    reportScore(length, kill, m_mode == GameModeLimit ? 2 : 1);
}

void GameScene::showGameEndWithLength(int64_t length, int64_t kill) {
    NotificationUtils::sendNotification(NOTIFICATION_SHOW_GAME_END, lengthAndKill(length, kill));
}

void GameScene::updateMapScaleAndPositionWithMySnake(const SnakePtr& snake) {
    // Worked in single precision on purpose: the zoom steps depend on it.
    const float wanted = static_cast<float>(snake->length()) / -10330.0f + 1.0034f;
    // The zoom drops by about 1/10330 per unit of length and stops at 0.5, reached near length
    // 5200. A change of 0.005 or less keeps the old scale, so the view does not flicker between
    // near values.
    double s = static_cast<double>(std::max(wanted, 0.5f));
    if (std::fabs(m_rootLayer->xScale() - s) > 0.005) {
        m_rootLayer->setScale(s);
    } else {
        s = m_rootLayer->xScale();
    }
    const Point head = headPosition(*snake);
    // Puts the head's scaled position at (568, 320), the centre of a 1136 × 640 screen.
    m_rootLayer->setPosition({568 - s * head.x, 320 - s * head.y});
    const double W = 1136 / s, H = 640 / s;
    // The visible rectangle is in world units and centred on the head; tiles and borders are
    // placed from it.
    m_visibleRect = platform::makeRect(head.x - W / 2, head.y - H / 2, W, H);
    BgHelper::setBgWithBgLayer(m_bgLayer, m_bgSprites, m_visibleRect);
    BgHelper::updateBorderWithBgLayer(m_bgLayer, m_borderSprites, m_visibleRect, s);
}

void GameScene::restartGame() {
    m_gameEnd = false;
    m_lastUpdateTime = 0;
    m_countdownMiliSeconds = kStartCountdownMiliSeconds;
    m_gameEndShow = false;
    // Clearing the map first keeps old snakes out of collision checks. Removing the game layer's
    // children drops their sprites, while background tiles stay in their pool.
    GameMapManager::sharedManager().clear();
    m_snakes.clear();
    m_mySnake.reset();
    if (m_gameLayer) m_gameLayer->removeAllChildren();
    setupGame();
}

void GameScene::gameOver() {
    // Leaves the scene empty: later frames find no player's snake and only advance the rank
    // counter.
    GameMapManager::sharedManager().clear();
    m_snakes.clear();
    m_mySnake.reset();
    removeAllChildren();
}
