// The game screen drawn with the software renderer and read back: a game in progress with its
// heads-up display, the end panel, and the share sheet. The images are also written to
// <build>/ui-shots/ for a look by eye.
#include <gtest/gtest.h>

#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/SdlContext.h"
#include "platform/ui/render/SpriteRendererView.h"
#include "platform/ui/render/ViewRenderer.h"
#include "screens/game/ShareView.h"
#include "screens/share/SharePasteTipView.h"
#include "screens/share/SharePlatformView.h"
#include "services/util/NotificationNames.h"
#include "tests/support/platform/PixelProbe.h"
#include "tests/support/platform/UiShots.h"
#include "tests/support/screens/GameScreenFixture.h"

using namespace platform;
using namespace platform::ui;
using platform::graphics::Image;

namespace {

using uitest::at;
using uitest::Pixel;

// Pixels in a rectangle (points) at least this bright on every channel: white text.
int brightPixels(const Image& image, Rect r, int limit = 230) {
    return uitest::countPixels(image, r, [&](Pixel p) { return p.r >= limit && p.g >= limit && p.b >= limit; });
}

ImagePtr shoot(gametest::GameScreen& s, const char* name, double scale = 1.0) {
    s.h.window->layoutTree();
    return uitest::shoot(*s.h.window, name, scale);
}

}  // namespace

TEST(GameScreenRendering, AGameInProgressTheEndPanelAndTheShareSheet) {
    gametest::GameScreen s;
    s.present();
    // Untouched for 3 s: a new game keeps the player's first seconds clear (this seed's player
    // meets a computer snake in its fourth).
    for (int i = 0; i < 180; ++i) s.frame(i % 30 == 0 ? 1000 : 16);
    ASSERT_FALSE(s.endPanel()) << "the player is alive";
    const Point o = s.ringCentre();
    s.h.window->touchDown(1, {o.x + 20, o.y - 20});
    ImagePtr playing = shoot(s, "game-playing.png");
    ASSERT_TRUE(playing);
    EXPECT_GT(brightPixels(*playing, makeRect(20, 12, 140, 26)), 40) << "the length in white";
    EXPECT_GT(brightPixels(*playing, makeRect(532, 12, 72, 30)), 40) << "the time in white";
    const Pixel knob = at(*playing, o.x + 14, o.y - 14);
    EXPECT_GT(knob.r, 200) << "the orange knob follows the touch";
    EXPECT_LT(knob.b, 160);
    s.h.window->touchUp(1, {o.x + 20, o.y - 20});
    shoot(s, "game-playing-2x.png", 2.0);

    auto panel = s.playToTheEnd();
    ASSERT_TRUE(panel);
    s.h.advance(0.2);
    ImagePtr end = shoot(s, "game-end.png");
    ASSERT_TRUE(end);
    const Pixel box = at(*end, 568, 160);
    EXPECT_GT(box.r, 240) << "the cream panel";
    EXPECT_GT(box.g, 240);

    SharePlatformView::showInView(s.game->view(), {"wxtimeline", "wxsession", "qzone", "qq", "sina"}, nullptr);
    s.h.advance(0.2);
    ImagePtr sheet = shoot(s, "game-share-sheet.png");
    ASSERT_TRUE(sheet);
    const Pixel strip = at(*sheet, 568 + 10, 640 - 5);
    EXPECT_GT(strip.r, 240) << "the white strip is up";
}

TEST(GameScreenRendering, TheResultCardAndThePastePopup) {
    gametest::GameScreen s;
    s.present();
    // A stand-in QR code: black and white squares.
    auto qr = std::make_shared<graphics::Image>();
    qr->width = qr->height = 29;
    qr->rgba.resize(29 * 29 * 4);
    for (int i = 0; i < 29 * 29; ++i) {
        const uint8_t v = ((i / 29) * 7 + (i % 29) * 3) % 5 < 2 ? 0 : 255;
        qr->rgba[i * 4] = qr->rgba[i * 4 + 1] = qr->rgba[i * 4 + 2] = v;
        qr->rgba[i * 4 + 3] = 255;
    }
    auto card = ShareView::load();
    ASSERT_TRUE(card);
    card->length()->setText("1234");
    card->qrCodeImageView()->setImage(qr);
    ImagePtr image = GameViewController::imageWithView(*card);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 360);
    EXPECT_EQ(image->height, 480);
    graphics::savePng(*image, testenv::binaryDir() / "ui-shots" / "share-card.png");
    int yellow = 0;  // the big length digits
    for (int y = 215; y < 270; ++y)
        for (int x = 110; x < 250; ++x) {
            const Pixel p = at(*image, x, y);
            yellow += p.r > 200 && p.g > 170 && p.b < 140;
        }
    EXPECT_GT(yellow, 1000);

    SharePasteTipView::showInView(s.game->view(), "蛇行记 http://127.0.0.1:47800/share", "去微博分享", nullptr);
    s.h.advance(0.2);
    ImagePtr paste = shoot(s, "share-paste.png");
    ASSERT_TRUE(paste);
}

TEST(GameScreenRendering, TheDisplayKeepsToTheCornersAtAnyWindowSize) {
    for (Size size : {Size{800, 450}, Size{1920, 1080}, Size{1000, 1000}}) {
        gametest::GameScreen s;
        s.present();
        for (int i = 0; i < 40; ++i) {
            s.steerToCentre();
            s.frame();
        }
        s.h.window->resize(size);
        s.h.window->layoutTree();
        const Rect ring = s.game->dirOut()->convertRectToView(s.game->dirOut()->bounds(), nullptr);
        const Rect boost = s.game->spup()->convertRectToView(s.game->spup()->bounds(), nullptr);
        const Rect sky = s.game->skView()->convertRectToView(s.game->skView()->bounds(), nullptr);
        EXPECT_EQ(ring, makeRect(50, size.height - 160, 120, 120)) << size.width;
        EXPECT_EQ(boost.maxX(), size.width - 60) << size.width;
        EXPECT_EQ(sky, makeRect(0, 0, size.width, size.height)) << "the scene fills the window";
        const std::string name =
            "game-" + std::to_string(int(size.width)) + "x" + std::to_string(int(size.height)) + ".png";
        ImagePtr image = shoot(s, name.c_str());
        ASSERT_TRUE(image);
        EXPECT_GT(brightPixels(*image, makeRect(20, 12, 140, 26)), 20) << "the length stays readable";
    }
}

namespace game_screen_rendering_end_frame {

using graphics::ViewRenderer;

using uitest::differingPixels;

// The frame with the end panel up, as the window draws it: the panel's black is drawn as a
// darker scene (the picture blending it gives), and while the world runs on behind the panel
// the heads-up display, which no longer changes, is not drawn anew.
TEST(GameScreenRendering, TheEndPanelDarkensTheSceneAndDrawsNothingAnewThatStaysTheSame) {
    gametest::GameScreen s;
    s.present();
    ASSERT_TRUE(s.playToTheEnd());
    s.h.advance(0.2);  // past the pop-in
    s.h.window->layoutTree();
    graphics::OffscreenTarget target(1136, 640);
    ViewRenderer renderer(target.renderer());
    renderer.render(*s.h.window, 1.0, true);
    EXPECT_EQ(renderer.dimmerCount(), 1u);
    auto frame = target.readPixels();
    auto blended = graphics::renderViewToImage(*s.h.window, 1.0);
    ASSERT_TRUE(frame && blended);
    graphics::savePng(*frame, testenv::binaryDir() / "ui-shots" / "game-end-frame.png");
    EXPECT_LE(differingPixels(*frame, *blended), 1136 * 640 / 200);
    EXPECT_GT(at(*frame, 568, 160).g, 240) << "the cream panel, not darkened";

    const uint64_t redraws = renderer.cachedRedraws();
    for (int i = 0; i < 30; ++i) {
        s.frame();
        renderer.render(*s.h.window, 1.0, true);
    }
    EXPECT_EQ(renderer.cachedRedraws(), redraws);
    EXPECT_EQ(renderer.dimmerCount(), 1u);
}

}  // namespace game_screen_rendering_end_frame
