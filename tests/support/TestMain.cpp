#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/foundation/RunLoop.h"

namespace testenv {
void install();
}

int main(int argc, char** argv) {
    // Tests run without a display or a sound card unless the caller asks for one.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
    setenv("COILTREK_SOURCE_DIR", COILTREK_SOURCE_DIR, 0);
    setenv("COILTREK_BINARY_DIR", COILTREK_BINARY_DIR, 0);
    ::testing::InitGoogleTest(&argc, argv);
    platform::RunLoop::main().bindToCurrentThread();
    testenv::install();
    return RUN_ALL_TESTS();
}
