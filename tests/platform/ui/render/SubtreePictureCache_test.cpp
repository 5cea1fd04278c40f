// A subtree's kept picture is drawn anew only when what it shows changed, is not made for a
// subtree that moves by itself, and goes with its view or after it was not shown for a while.
#include <gtest/gtest.h>

#include "platform/graphics/SdlContext.h"
#include "platform/ui/Label.h"
#include "platform/ui/render/SubtreePictureCache.h"
#include "tests/support/platform/UiTestHarness.h"

namespace subtree_picture_cache_test {

using namespace platform;
using namespace platform::ui;

// A view whose content moves by itself (a spinner).
class Spinner : public View {
public:
    using View::View;
    // Always true, so any subtree holding a Spinner is refused by the cache: the last check of the
    // first test expects draw to return false once one is added.
    bool isAnimatingContent() const override { return true; }
};

// Two views: a 120 × 40 root coloured (10, 20, 30) and a label inside it. The root's red channel,
// 10, is what the first test reads back at the spot where the panel's origin is drawn.
struct Panel {
    std::shared_ptr<View> root = make<View>(makeRect(0, 0, 120, 40));
    std::shared_ptr<ui::Label> label = make<ui::Label>(makeRect(4, 4, 100, 30));
    Panel() {
        root->setBackgroundColor(Color::rgb(10, 20, 30));
        label->setText("长度 :10");
        label->setTextColor(Color::white());
        root->addSubview(label);
    }
};

TEST(SubtreePictureCache, DrawsAPictureAnewOnlyWhenWhatItShowsChanged) {
    uitest::Harness h;
    ASSERT_TRUE(graphics::ensureSdlVideo());
    graphics::OffscreenTarget target(200, 100);
    graphics::SubtreePictureCache cache(target.renderer());
    Panel panel;
    // Each call opens a new frame and draws the root with scale 1.0 and factor 1.0 at offset (10,
    // 10). The true result means the subtree was shown through the cache.
    auto frame = [&] {
        cache.startFrame();
        return cache.draw(*panel.root, 1.0, 1.0, 10, 10);
    };
    EXPECT_TRUE(frame());
    EXPECT_TRUE(frame());
    // Two frames with nothing changed give one redraw: the second frame shows the kept picture.
    EXPECT_EQ(cache.redraws(), 1u);
    EXPECT_EQ(cache.count(), 1u);
    EXPECT_GT(cache.bytes(), 0u);
    const auto pixels = target.readPixels();
    // Byte (10 * 200 + 10) * 4 = 8040 is the red channel of pixel (10, 10) in the 200-wide target,
    // which is where the panel's origin lands at offset (10, 10).
    EXPECT_EQ(pixels->rgba[(size_t(10) * 200 + 10) * 4], 10) << "the panel's colour at its origin";

    panel.label->setText("长度 :11");
    EXPECT_TRUE(frame());
    EXPECT_EQ(cache.redraws(), 2u) << "a new text";
    cache.startFrame();
    EXPECT_TRUE(cache.draw(*panel.root, 2.0, 1.0, 10, 10));
    EXPECT_EQ(cache.redraws(), 3u) << "another scale";
    cache.startFrame();
    // Lowering the third argument to 0.5 counts as a change, just as the new scale did above.
    EXPECT_TRUE(cache.draw(*panel.root, 2.0, 0.5, 10, 10));
    EXPECT_EQ(cache.redraws(), 4u) << "darker";

    // Adding the Spinner anywhere in the tree makes the cache refuse the whole subtree, even
    // though a picture of it is already kept.
    panel.root->addSubview(make<Spinner>(makeRect(0, 0, 10, 10)));
    EXPECT_FALSE(frame()) << "a subtree that moves by itself is drawn as usual";
}

TEST(SubtreePictureCache, LetsGoOfPicturesOfViewsGoneOrNotShownLately) {
    uitest::Harness h;
    ASSERT_TRUE(graphics::ensureSdlVideo());
    graphics::OffscreenTarget target(200, 100);
    graphics::SubtreePictureCache cache(target.renderer());
    auto kept = std::make_unique<Panel>();
    auto gone = std::make_unique<Panel>();
    cache.startFrame();
    ASSERT_TRUE(cache.draw(*kept->root, 1.0, 1.0, 0, 0));
    // Both panels are drawn in one frame at different offsets, so each has its own entry.
    ASSERT_TRUE(cache.draw(*gone->root, 1.0, 1.0, 0, 50));
    EXPECT_EQ(cache.count(), 2u);
    // This destroys the second panel's views. The count drops at the next startFrame, not at this
    // reset.
    gone.reset();
    cache.startFrame();
    EXPECT_EQ(cache.count(), 1u) << "its view is gone";
    for (uint64_t i = 0; i < graphics::SubtreePictureCache::kKeepFrames; ++i) cache.startFrame();
    EXPECT_EQ(cache.count(), 0u) << "not shown for kKeepFrames";
}

}  // namespace subtree_picture_cache_test
