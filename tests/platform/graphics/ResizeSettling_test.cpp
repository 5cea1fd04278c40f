// When what was drawn for another size is let go: pictures of one size at each change; the rest
// at once after a single change, and during a live resize (a change every frame) only once the
// size has held still, when the memory is given back too.
#include <gtest/gtest.h>

#include <vector>

#include "platform/graphics/ResizeSettling.h"

namespace resize_settling_test {

using platform::graphics::ResizeSettling;
struct Frame {
    int at;  // ms
    double size;
    bool letGo, giveBack;
};

struct Case {
    const char* name;
    std::vector<Frame> frames;
};

TEST(ResizeSettling, LetsGoAtOnceForOneChangeAndOnceSettledForALiveResize) {
    const Case cases[] = {
        {"the first frame lets nothing go", {{0, 1.0, false, false}, {16, 1.0, false, false}}},
        {"a single change lets go at once, and gives back once settled",
         {{0, 1.0, false, false},
          {16, 2.0, true, false},
          {32, 2.0, false, false},
          {300, 2.0, false, false},
          {330, 2.0, false, true},
          {350, 2.0, false, false}}},
        {"a change every frame: the first lets go, the rest wait until the size held still",
         {{0, 1.0, false, false},
          {16, 1.1, true, false},
          {32, 1.2, false, false},
          {48, 1.3, false, false},
          {64, 1.4, false, false},
          {200, 1.4, false, false},
          {350, 1.4, false, false},
          {370, 1.4, true, true},
          {390, 1.4, false, false}}},
        {"settled by time, but two frames at the size first",
         {{0, 1.0, false, false},
          {16, 1.1, true, false},
          {32, 1.2, false, false},
          {1000, 1.2, false, false},
          {1016, 1.2, true, true}}},
        {"a change after a still while lets go at once again",
         {{0, 1.0, false, false},
          {16, 1.1, true, false},
          {32, 1.2, false, false},
          {2000, 1.3, true, false},
          {2016, 1.3, false, false},
          {2400, 1.3, false, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResizeSettling settling;
        const double start = 1000;
        double before = c.frames.front().size;
        for (const Frame& f : c.frames) {
            SCOPED_TRACE(f.at);
            const auto step = settling.frame(f.size, start + f.at / 1000.0);
            EXPECT_EQ(step.changed, f.size != before);
            before = f.size;
            EXPECT_EQ(step.letGo, f.letGo);
            EXPECT_EQ(step.giveBack, f.giveBack);
        }
    }
}

}  // namespace resize_settling_test
