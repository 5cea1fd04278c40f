// The GL renderer's name, read by a short-lived copy of the program.
#include "platform/ui/GlProbe.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <sstream>

namespace gl_probe_test {

// Which GL driver libraries this process has mapped (Mesa's, glvnd's).
std::string glLibrariesMapped() {
    std::ifstream maps("/proc/self/maps");
    std::stringstream all;
    all << maps.rdbuf();
    std::string found;
    std::string line;
    while (std::getline(all, line))
        for (const char* name : {"libGLX", "libEGL", "_dri.so", "libgallium", "libLLVM"})
            if (line.find(name) != std::string::npos &&
                found.find(line.substr(line.rfind(' ') + 1)) == std::string::npos)
                found += line.substr(line.rfind(' ') + 1) + "\n";
    return found;
}

// Whatever the copy finds (a name where a GL driver is, else nothing), no driver library is
// loaded into this process by asking.
TEST(GlProbe, AsksACopyOfTheProgramAndLoadsNoDriverHere) {
    const std::string before = glLibrariesMapped();
    const std::string name = platform::ui::probeGlRenderer();
    EXPECT_EQ(glLibrariesMapped(), before) << "the probe found \"" << name << "\"";
    EXPECT_EQ(name.find('\n'), std::string::npos);
}

// A copy that hangs, before its answer or after it, and outlives the signal sent to end it (as
// one stuck in a driver's kernel call outlives even SIGKILL): the caller still goes on, within
// the limit, with no name, so that the window host looks in the process itself.
TEST(GlProbe, AHangingCopyHoldsTheCallerNoLongerThanItsLimit) {
    using Copy = platform::ui::GlProbeOptions::Copy;
    for (const Copy copy : {Copy::HangsSilent, Copy::HangsAfterAnswering}) {
        platform::ui::GlProbeOptions options;
        options.limitMs = 500;
        options.copy = copy;
        options.copyHangMs = 5000;
        options.endSignal = SIGTERM;  // which the hanging copy ignores
        const auto start = std::chrono::steady_clock::now();
        const std::string name = platform::ui::probeGlRenderer(options);
        const auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(name, "") << int(copy);
        EXPECT_LT(waited, std::chrono::milliseconds(3000)) << int(copy);
    }
}

}  // namespace gl_probe_test
