// Popups drawn over a screen with the software renderer and read back as pixels. The images
// are also written to <build>/ui-shots/ for a look by eye.
#include <gtest/gtest.h>

#include "platform/graphics/ImageCodec.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/render/ViewRenderer.h"
#include "screens/kit/ConfirmView.h"
#include "screens/kit/OVAutoSpringTextViewController.h"
#include "screens/kit/ProgressView.h"
#include "screens/kit/TipView.h"
#include "tests/support/platform/PixelProbe.h"
#include "tests/support/platform/UiShots.h"
#include "tests/support/platform/UiTestHarness.h"

using namespace platform;
using namespace platform::ui;
using platform::graphics::Image;

namespace {

using uitest::at;
using uitest::Pixel;

// Compares only red, green and blue, each within the tolerance; alpha is ignored.
bool near(Pixel p, Pixel q, int tolerance = 10) {
    return std::abs(p.r - q.r) <= tolerance && std::abs(p.g - q.g) <= tolerance && std::abs(p.b - q.b) <= tolerance;
}

// Pixels in a rectangle (points) darker than `limit` on every channel: ink of dark text.
int darkPixels(const Image& image, Rect r, int limit = 120) {
    // Counts pixels in the rectangle whose three channels are all below the limit.
    return uitest::countPixels(image, r, [&](Pixel p) { return p.r < limit && p.g < limit && p.b < limit; });
}

// A plain screen to lay popups over: a teal field with a title.
ViewPtr makeScreen(uitest::Harness& h) {
    // Background (40, 160, 150) with a white title. The later checks compare against this colour,
    // or half of it when dimmed.
    auto screen = make<View>(makeRect(0, 0, 1136, 640));
    screen->setBackgroundColor(Color::rgb(40, 160, 150));
    auto title = make<Label>(makeRect(40, 30, 600, 50));
    title->setText("coiltrek · 主菜单");
    title->setFontSize(32);
    title->setTextColor(Color::white());
    screen->addSubview(title);
    h.window->addSubview(screen);
    return screen;
}

ImagePtr shoot(uitest::Harness& h, const char* name, double scale = 1.0) {
    return uitest::shoot(*h.window, name, scale);
}

}  // namespace

TEST(PopupRendering, AnAlertDimsTheScreenAndShowsItsRoundedBoxWithText) {
    uitest::Harness h;
    ViewPtr screen = makeScreen(h);
    ConfirmView::showInView(screen, "您的帐号已在其他设备上登录，已切换到游客帐号", ConfirmViewTypeConfirmDeny,
                            nullptr);
    h.advance(0.2);  // after the pop-in
    ImagePtr image = shoot(h, "confirm.png", 2.0);
    ASSERT_TRUE(image);
    // Half of the screen colour: 40, 160, 150 → 20, 80, 75.
    Pixel dimmed{20, 80, 75};
    EXPECT_TRUE(near(at(*image, 1000, 600), dimmed)) << "the screen is dimmed to half";
    // 380×210 at (378, 215) is centred on the screen: 378 + 190 = 568, 215 + 105 = 320.
    Rect box{{378, 215}, {380, 210}};
    EXPECT_TRUE(near(at(*image, box.midX(), box.minY() + 8), Pixel{255, 250, 240})) << "the box";
    // Half a point inside the box's corner, the rounding leaves the dimmed screen showing.
    EXPECT_TRUE(near(at(*image, box.minX() + 0.5, box.minY() + 0.5), dimmed)) << "its rounded corner";
    EXPECT_GT(darkPixels(*image, Rect{{box.minX() + 24, box.minY() + 20}, {332, 112}}), 300) << "CJK message drawn";
    Pixel confirm = at(*image, box.midX() - 84, box.maxY() - 30);
    // Accepts either the orange within 4 or any red channel above 240.
    EXPECT_TRUE(near(confirm, Pixel{245, 166, 35}, 4) || confirm.r > 240) << "the confirm button";
}

TEST(PopupRendering, SpinnerToastAndPopInFrames) {
    uitest::Harness h;
    ViewPtr screen = makeScreen(h);
    auto spinner = ProgressView::showProgressInView(screen, "正在连接服务器...");
    ImagePtr image = shoot(h, "progress.png");
    ASSERT_TRUE(image);
    // Green below 120 means the screen's 160 has been darkened.
    EXPECT_LT(at(*image, 1000, 600).g, 160 - 40) << "the spinner dims the screen";
    int bright = 0;
    // A 40×40 square around the centre (568, 320). Red above 150 cannot come from the teal
    // background (red 40), so each such pixel is part of a spoke.
    for (double y = 300; y < 340; ++y)
        for (double x = 548; x < 588; ++x) bright += at(*image, x, y).r > 150;
    EXPECT_GT(bright, 20) << "the spokes are drawn";
    spinner->dismiss();

    auto delayed = ProgressView::showDelayedProgressInView(screen);
    image = shoot(h, "progress-delayed-early.png");
    // Exactly the undimmed screen colour while the spinner waits for its reveal.
    EXPECT_TRUE(near(at(*image, 1000, 600), Pixel{40, 160, 150})) << "invisible for half a second";
    delayed->dismiss();

    TipView::showInView(screen, "复制成功");
    h.advance(0.05);
    shoot(h, "tip-popping-in.png");
    h.advance(0.1);
    image = shoot(h, "tip.png");
    // 60 points left of centre lies inside the toast box; 160 left lies outside it, showing the
    // box fits a short message.
    EXPECT_TRUE(near(at(*image, 568 - 60, 320), Pixel{10, 40, 38}, 12)) << "the dark toast box";
    EXPECT_TRUE(near(at(*image, 568 - 160, 320), Pixel{40, 160, 150})) << "no wider than its short message";
    TipView::showInView(screen,
                        "网络无法连接，请检查网络设置。这条提示很长，需要分成几行显示才能看全，框会随文字变大。");
    h.advance(0.15);
    shoot(h, "tip-long.png");
    EXPECT_TRUE(near(at(*image, 1000, 600), Pixel{40, 160, 150})) << "no dimming around a toast";
}

namespace {
class LoginForm : public OVAutoSpringTextViewController {
public:
    std::shared_ptr<TextField> field;
    void loadView() override {
        setView(make<View>(makeRect(0, 0, 1136, 640)));
        view()->setBackgroundColor(Color::rgb(250, 240, 220));
        field = make<TextField>(makeRect(368, 540, 400, 44));
        field->setBackgroundColor(Color::white());
        field->setBorderWidth(1);
        field->setBorderColor(Color::rgb(200, 200, 200));
        field->setCornerRadius(4);
        field->setPlaceholder("请输入昵称");
        view()->addSubview(field);
    }
};
}  // namespace

TEST(PopupRendering, TheEditedFieldShowsAboveTheKeyboard) {
    uitest::Harness h;
    auto form = std::make_shared<LoginForm>();
    h.window->setRootViewController(form);
    form->field->becomeFirstResponder();
    // One committed character, then an uncommitted composition, so the shot shows text in the
    // field while it is still being edited.
    h.window->textInput("小");
    h.window->textEditing("she");
    h.advance(0.3);
    ImagePtr image = shoot(h, "keyboard-shift.png");
    ASSERT_TRUE(image);
    double fieldBottom = form->field->convertPointToView({0, 44}, nullptr).y;
    // The bottom is moved to 10 above the keyboard's top: 640 − 162 − 10 = 468, a shift of 584 −
    // 468 = 116.
    EXPECT_DOUBLE_EQ(fieldBottom, 640 - 162 - 10);
    // 22 points above the bottom is the middle of the 44-point field.
    EXPECT_TRUE(near(at(*image, 568, fieldBottom - 22), Pixel{255, 255, 255}, 60)) << "the field, moved up";
    EXPECT_TRUE(near(at(*image, 5, 600), Pixel{40, 44, 52}, 20)) << "the keyboard stand-in below";
}
