/*
 * Installs a gtest listener that resets shared platform state around every test. Before each test
 * it makes a fresh mkdtemp folder under /tmp and points the platform directories there. It also
 * rebinds and empties the main run loop, empties the notification center, restores the system
 * clock, seeds the random source, drops the log sink, reloads preferences and runs the registered
 * resets. After each test it runs the resets again, repeats most of that cleanup and deletes the
 * folder.
 */
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Directories.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Preferences.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/RunLoop.h"

namespace fs = std::filesystem;

namespace testenv {
namespace {

// Function-local statics let registerReset work during other files' static initialization, before
// main runs.
std::vector<std::function<void()>>& resets() {
    static std::vector<std::function<void()>> r;
    return r;
}

fs::path& currentDir() {
    static fs::path p;
    return p;
}

class CleanSlate : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        // If mkdtemp fails, the system temp folder is used instead. The prefix check in OnTestEnd
        // keeps that folder from being deleted.
        char tmpl[] = "/tmp/coiltrek-test-XXXXXX";
        const char* made = ::mkdtemp(tmpl);
        currentDir() = made ? fs::path(made) : fs::temp_directory_path();
        platform::Directories::setRootForTesting(currentDir());
        platform::RunLoop::main().bindToCurrentThread();
        platform::RunLoop::main().reset();
        platform::NotificationCenter::defaultCenter().reset();
        platform::Clock::install(nullptr);
        // A fixed seed makes random values repeat identically in every test.
        platform::Random::seed(20261214);
        platform::Log::setSink(nullptr);
        platform::Preferences::standard().reloadForTesting();
        for (auto& r : resets()) r();
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        for (auto& r : resets()) r();
        platform::RunLoop::main().reset();
        platform::NotificationCenter::defaultCenter().reset();
        platform::Log::setSink(nullptr);
        platform::Preferences::standard().reloadForTesting();
        platform::Clock::install(nullptr);
        std::error_code ec;
        // Only folders with the mkdtemp prefix are removed, and any removal error is swallowed
        // through ec.
        if (!currentDir().empty() && currentDir().string().rfind("/tmp/coiltrek-test-", 0) == 0)
            fs::remove_all(currentDir(), ec);
    }
};

}  // namespace

// Returns true so that a caller can use the call to initialize a static bool.
bool registerReset(std::function<void()> reset) {
    resets().push_back(std::move(reset));
    return true;
}

fs::path tempDir() {
    return currentDir();
}

// Falls back to the current directory when the variable is unset.
fs::path sourceDir() {
    const char* s = std::getenv("COILTREK_SOURCE_DIR");
    return s ? fs::path(s) : fs::current_path();
}

fs::path binaryDir() {
    const char* s = std::getenv("COILTREK_BINARY_DIR");
    return s ? fs::path(s) : fs::current_path();
}

void install() {
    ::testing::UnitTest::GetInstance()->listeners().Append(new CleanSlate());
}

}  // namespace testenv
