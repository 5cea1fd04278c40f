#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"

namespace testenv {
void install();
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    platform::RunLoop::main().bindToCurrentThread();
    testenv::install();
    return RUN_ALL_TESTS();
}
