// One frame of the game screen in a real window: the view tree (scene, heads-up display,
// steering ring, boost button) drawn by the app's window host with SDL's software renderer on
// the X11 driver, and presented. Beside it, as its anchor, a bare SDL program in a window of its
// own that draws the same pictures (the background tiles and as many turned sprites) and
// presents them. The figure is CPU time per frame of the calling thread; the X server's side of
// the present runs in its own process.
//
// Cases:
// - live: the heads-up display changes as it did over ten seconds of the game (recorded frame by
//   frame before), over the same scene as the anchor's;
// - hud_still: the same frame drawn again, nothing changed;
// - no_hud: the same frame with the heads-up display hidden; hud_still minus no_hud is what an
//   unchanged display costs;
// - end_panel: the end panel over the same scene, as the game screen shows it when the game ends
//   (after its pop-in), nothing else changing.
// Prints "window frame ratio: <live / anchor>" and "end panel ratio: <end_panel / anchor>". Needs a
// display (DISPLAY, e.g. an Xvfb); without one it says so and exits with status 2.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <SDL.h>

#include "bench/BareSceneFrame.h"
#include "bench/SideBySide.h"
#include "game/scene/AudioHelper.h"
#include "platform/foundation/Clock.h"
#include "platform/graphics/SdlContext.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/SdlAppHost.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/render/SpriteRendererView.h"
#include "screens/game/GameEndView.h"
#include "screens/game/GameViewController.h"
#include "services/net/OVHTTPClient.h"
#include "tests/support/game/SceneFixture.h"

namespace {

using namespace platform;
using namespace platform::ui;

constexpr int kWidth = 1136, kHeight = 640;

// A game a minute in, in the host's window, the player's snake steered by the computer.
struct WindowedGame {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    SdlAppHost host{SdlAppHost::Options{"window_frame_bench", {double(kWidth), double(kHeight)}, false, true}};
    std::shared_ptr<ViewController> menu = std::make_shared<ViewController>();
    std::shared_ptr<GameViewController> game;
    std::string error;

    WindowedGame() {
        if (!host.open()) {
            error = "cannot open a window with the software renderer";
            return;
        }
        Clock::install(clock);
        scenefixture::installSkins(8);
        GameScene::setScoreReporter([](int64_t, int64_t, int64_t) {});
        AudioHelper::setBackgroundAudioEnabled(false);
        AudioHelper::setGameAudioEnabled(false);
        OVHTTPClient::sharedClient().setBaseUrl("http://127.0.0.1:9/");
        menu->setView(make<View>());
        host.window().setRootViewController(menu);
        // The first seed whose player lives through the first minute.
        for (uint64_t seed = 1; seed <= 20; ++seed) {
            scenefixture::resetWorld();
            Random::seed(seed);
            game = std::make_shared<GameViewController>();
            game->setMode(GameModeInfinite);
            menu->presentViewController(game, false);
            if (!game->skView() || !game->lengthLabel()) {
                error = "the game screen's layout (GameViewController) did not load: see the log above";
                return;
            }
            if (!game->gameScene() || !game->gameScene()->mySnake()) {
                error = "the game did not start: see the log above";
                return;
            }
            game->gameScene()->mySnake()->setUseAI(true);
            for (int i = 0; i < 3600 - kRecorded; ++i) frame();
            // The display's changes over the last ten seconds, frame by frame.
            labels.clear();
            for (const auto& panel : hud()) collectLabels(panel, labels);
            std::vector<Shown> shown(labels.size());
            changes.assign(kRecorded, {});
            for (int i = 0; i < kRecorded; ++i) {
                frame();
                for (size_t k = 0; k < labels.size(); ++k) {
                    const Shown now{labels[k]->text(), labels[k]->textColor()};
                    if (i == 0 || now.text != shown[k].text || !(now.color == shown[k].color)) {
                        changes[i].push_back({k, now});
                        shown[k] = now;
                    }
                }
            }
            if (!game->gameScene()->mySnake()->dead()) return;
            menu->dismissViewController(false);
        }
        error = "the player's snake did not live through the first minute";
    }
    void frame() {
        clock->advance(1.0 / 60);
        Application::shared().runFrameCallbacks();
    }
    // Shows the display as it was in the recorded frame `i` (of kRecorded), the scene unmoved.
    void replayDisplay(int i) {
        for (const auto& [k, shown] : changes[size_t(i % kRecorded)]) {
            labels[k]->setText(shown.text);
            labels[k]->setTextColor(shown.color);
        }
    }
    static void collectLabels(const ViewPtr& view, std::vector<std::shared_ptr<Label>>& out) {
        if (!view) return;
        if (auto label = std::dynamic_pointer_cast<Label>(view)) out.push_back(label);
        for (const auto& sub : view->subviews()) collectLabels(sub, out);
    }
    static constexpr int kRecorded = 600;
    struct Shown {
        std::string text;
        graphics::Color color;
    };
    std::vector<std::shared_ptr<Label>> labels;
    std::vector<std::vector<std::pair<size_t, Shown>>> changes;
    // The heads-up display: the length and kill panel, the time, the ranking.
    std::vector<ViewPtr> hud() const {
        std::vector<ViewPtr> views;
        if (auto l = game->lengthLabel()) views.push_back(l->superview());
        if (auto l = game->timeLabel()) views.push_back(l);
        if (auto l = game->todayBestNameLabel()) views.push_back(l->superview());
        return views;
    }
};

WindowedGame* windowedGame(benchmark::State& state) {
    static auto* game = new WindowedGame();  // lives to the end of the program, as the window does
    if (!game->error.empty()) {
        state.SkipWithError(game->error.c_str());
        return nullptr;
    }
    return game;
}

enum class Mode { Live, HudStill, NoHud };

void gameScreen(benchmark::State& state, Mode mode) {
    WindowedGame* game = windowedGame(state);
    if (!game) return;
    for (const auto& v : game->hud()) v->setHidden(mode == Mode::NoHud);
    game->host.draw();  // uploads textures and rasterises texts
    const uint64_t before = game->host.drawCount();
    int replayed = 0;
    for (auto _ : state) {
        if (mode == Mode::Live) game->replayDisplay(replayed++);
        game->host.draw();
    }
    for (const auto& v : game->hud()) v->setHidden(false);
    state.counters["frames"] = double(game->host.drawCount() - before);
    if (auto sk = game->game->skView(); sk && sk->spriteRenderer()) {
        state.counters["sprites"] = sk->spriteRenderer()->lastStats().drawn;
        state.counters["culled"] = sk->spriteRenderer()->lastStats().culled;
    }
    if (const char* dir = std::getenv("COILTREK_SCREENSHOT_DIR")) {
        game->host.requestScreenshot(std::string(dir) + "/window-frame.png");
        game->host.draw();
    }
}

std::shared_ptr<GameEndView> findEndPanel(const ViewPtr& view) {
    if (!view) return nullptr;
    if (auto panel = std::dynamic_pointer_cast<GameEndView>(view)) return panel;
    for (const auto& sub : view->subviews())
        if (auto panel = findEndPanel(sub)) return panel;
    return nullptr;
}

// The end panel over the scene: shown by the game screen as the scene announces the end, its
// pop-in over, then drawn again and again with nothing changing (the world behind it stands
// still here, as the scene does in the other cases). Taken down again afterwards, so the other
// cases of the next round see the game as before.
void endPanel(benchmark::State& state) {
    WindowedGame* game = windowedGame(state);
    if (!game) return;
    const auto& scene = game->game->gameScene();
    scene->showGameEndWithLength(scene->mySnake()->length(), scene->mySnake()->kill());
    auto panel = findEndPanel(game->game->view());
    if (!panel) {
        state.SkipWithError("the game screen showed no end panel");
        return;
    }
    game->clock->advance(1.0);  // past the pop-in
    game->host.draw();          // uploads textures, rasterises texts and keeps pictures
    const uint64_t before = game->host.drawCount();
    for (auto _ : state) game->host.draw();
    state.counters["frames"] = double(game->host.drawCount() - before);
    if (const char* dir = std::getenv("COILTREK_SCREENSHOT_DIR")) {
        game->host.requestScreenshot(std::string(dir) + "/window-frame-end-panel.png");
        game->host.draw();
    }
    panel->removeFromSuperview();
}

// The anchor: its own window and software renderer, the same pictures drawn plainly, presented.
void bareWindow(benchmark::State& state) {
    WindowedGame* game = windowedGame(state);
    if (!game) return;
    SDL_Window* window = SDL_CreateWindow("window_frame_bench anchor", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                          kWidth, kHeight, 0);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    if (!renderer) {
        state.SkipWithError(SDL_GetError());
        if (window) SDL_DestroyWindow(window);
        return;
    }
    {
        benchkit::BareFrame frame(renderer, *game->game->gameScene(), kWidth, kHeight);
        if (frame.copies.empty()) {
            state.SkipWithError("the scene shows no pictures: its textures did not load");
        } else {
            frame.draw();
            SDL_RenderPresent(renderer);
            for (auto _ : state) {
                frame.draw();
                SDL_RenderPresent(renderer);
            }
            state.counters["sprites"] = double(frame.copies.size());
            state.counters["turned"] = frame.rotated;
        }
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
}

}  // namespace

int main(int argc, char** argv) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        std::fprintf(stderr,
                     "window_frame_bench: no display (DISPLAY is not set); run it under an X server, e.g. xvfb-run\n");
        return 2;
    }
    setenv("SDL_VIDEODRIVER", "x11", 1);
    if (!graphics::ensureSdlVideo()) {
        std::fprintf(stderr, "window_frame_bench: SDL cannot open the display %s: %s\n", display, SDL_GetError());
        return 2;
    }
    const char* group = "WindowFrame";
    sidebyside::add({group,
                     {{"bare_sdl_window", bareWindow},
                      {"game_screen_live", [](benchmark::State& s) { gameScreen(s, Mode::Live); }},
                      {"game_screen_hud_still", [](benchmark::State& s) { gameScreen(s, Mode::HudStill); }},
                      {"game_screen_no_hud", [](benchmark::State& s) { gameScreen(s, Mode::NoHud); }},
                      {"end_panel", endPanel}},
                     5,
                     "",
                     true,
                     [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->MinTime(0.3); }});
    const int status = sidebyside::run(argc, argv);
    const double anchor = sidebyside::medianOf(std::string(group) + "/bare_sdl_window");
    const double live = sidebyside::medianOf(std::string(group) + "/game_screen_live");
    const double still = sidebyside::medianOf(std::string(group) + "/game_screen_hud_still");
    const double noHud = sidebyside::medianOf(std::string(group) + "/game_screen_no_hud");
    if (anchor <= 0 || live <= 0) {
        std::fprintf(stderr, "window_frame_bench: the frames were not measured (see the errors above)\n");
        return status != 0 ? status : 1;
    }
    std::printf("\nms of CPU per frame: anchor %.2f, game screen %.2f (heads-up display unchanged %.2f, hidden %.2f)\n",
                anchor, live, still, noHud);
    if (still > 0 && noHud > 0) std::printf("unchanged heads-up display costs %.2f ms a frame\n", still - noHud);
    std::printf("window frame ratio: %.2f\n", live / anchor);
    const double end = sidebyside::medianOf(std::string(group) + "/end_panel");
    if (end > 0) std::printf("end panel ratio: %.2f (%.2f ms a frame)\n", end / anchor, end);
    return status;
}
