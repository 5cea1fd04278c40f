/*
 * Tests that FrameTicker turns display callbacks at any rate into 60 game frames a second, with
 * advanceTo returning how many frames it ran. It must run exactly one frame per call on a 60 Hz
 * display despite jitter, catch up at most kMaxFramesPerCall frames after a stall and drop the
 * rest.
 */
#include <gtest/gtest.h>

#include "game/scene/FrameTicker.h"

namespace {

struct Display {
    double hz;
    double seconds;
};

TEST(FrameTicker, RunsSixtyFramesASecondWhateverTheDisplayRate) {
    for (Display d : {Display{60, 10}, Display{144, 10}, Display{30, 10}, Display{75, 10}, Display{59.94, 10}}) {
        FrameTicker ticker;
        int frames = 0;
        // At 144 Hz, 1441 calls over ten seconds must still give about 600 frames, within two
        // either way.
        const int displayed = int(d.hz * d.seconds);
        for (int i = 0; i <= displayed; ++i) frames += ticker.advanceTo(100.0 + i / d.hz, [] {});
        EXPECT_NEAR(frames, 60 * d.seconds, 2) << d.hz << " Hz";
    }
}

TEST(FrameTicker, SixtyHertzDisplayRunsOneFramePerCallDespiteJitter) {
    FrameTicker ticker;
    ticker.advanceTo(0, [] {});
    for (int i = 1; i < 600; ++i) {
        // Jitter of ±0.05 ms is far below a frame, so calls alternating around the frame boundary
        // must never give 0 or 2.
        const double jitter = (i % 2 ? 0.00005 : -0.00005);
        EXPECT_EQ(ticker.advanceTo(i / 60.0 + jitter, [] {}), 1) << i;
    }
}

TEST(FrameTicker, StallCatchesUpALittleAndDropsTheRest) {
    FrameTicker ticker;
    int frames = 0;
    auto count = [&] { ++frames; };
    ticker.advanceTo(0, count);
    frames = 0;
    EXPECT_EQ(ticker.advanceTo(5.0, count), FrameTicker::kMaxFramesPerCall);
    EXPECT_EQ(ticker.advanceTo(5.0 + 1 / 60.0, count), 1) << "no backlog of five seconds";
    EXPECT_EQ(ticker.advanceTo(4.0, count), 0) << "a clock going back runs nothing";
    EXPECT_EQ(frames, FrameTicker::kMaxFramesPerCall + 1);
}

}  // namespace
