#pragma once
// Every test starts clean: a fresh temporary folder as the XDG root, empty preferences,
// no observers, no queued work, the system clock and a fixed random seed. Test programs
// add the resets of their own layers with registerReset().
#include <filesystem>
#include <functional>

namespace testenv {

// Registers a reset that runs before every test (safe to call during static init).
bool registerReset(std::function<void()> reset);
// The current test's private temporary folder.
std::filesystem::path tempDir();
// Where the source tree lives (resources, fixtures).
std::filesystem::path sourceDir();
// Where the build tree lives (tool binaries).
std::filesystem::path binaryDir();

}  // namespace testenv
