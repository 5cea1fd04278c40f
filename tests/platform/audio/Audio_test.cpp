/*
 * Tests the audio layer through SDL's audio drivers. The fixture chooses the driver through the
 * SDL_AUDIODRIVER environment variable and captures log lines so that tests can count them. The
 * music tests check looping, pausing, handing the single output from one player to another, and
 * error codes for files that cannot be read or decoded. The effect tests check overlapping sounds
 * and that a broken file is skipped and reported once. The remaining tests check that a missing
 * device leaves every call silent with one report, and that ALSA's own messages stay off stderr,
 * which is captured by pointing file descriptor 2 at a temporary file.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <SDL_mixer.h>

#include "platform/audio/AudioDevice.h"
#include "platform/audio/MusicPlayer.h"
#include "platform/audio/SoundEffects.h"
#include "platform/foundation/Log.h"
#include "tests/support/TestEnvironment.h"

using namespace platform;
using namespace platform::audio;

namespace {

std::filesystem::path sound(const std::string& name) {
    return testenv::sourceDir() / "resources" / "sounds" / name;
}

// Runs with the given SDL audio driver and captures the log; restores both afterwards.
class AudioTest : public ::testing::Test {
protected:
    // The shared device is closed before the variable changes, so the next open in the test
    // happens under this driver.
    void useDriver(const char* driver) {
        AudioDevice::shared().close();
        setenv("SDL_AUDIODRIVER", driver, 1);
    }
    void SetUp() override {
        const char* old = std::getenv("SDL_AUDIODRIVER");
        // An unset variable is saved as an empty string, which TearDown then sets back.
        m_oldDriver = old ? old : "";
        Log::setSink([this](LogLevel, const std::string& line) { m_lines.push_back(line); });
        useDriver("dummy");
    }
    void TearDown() override {
        AudioDevice::shared().close();
        setenv("SDL_AUDIODRIVER", m_oldDriver.c_str(), 1);
        // The sink captures this, so it is cleared before the fixture goes away.
        Log::setSink({});
    }
    int linesContaining(const std::string& text) const {
        int n = 0;
        for (const auto& l : m_lines) n += l.find(text) != std::string::npos;
        return n;
    }
    std::string m_oldDriver;
    std::vector<std::string> m_lines;
};

TEST_F(AudioTest, MusicLoopsAndOnlyOnePlayerHoldsTheOutput) {
    Error error;
    auto first = MusicPlayer::create(sound("bg.mp3"), &error);
    ASSERT_TRUE(first) << error.description;
    auto second = MusicPlayer::create(sound("bg.mp3"), &error);
    ASSERT_TRUE(second);
    first->setNumberOfLoops(-1);
    EXPECT_TRUE(first->play());
    EXPECT_TRUE(first->isPlaying());

    EXPECT_TRUE(second->play());
    EXPECT_FALSE(first->isPlaying());
    first->stop();  // no longer the one playing: must not silence the second
    EXPECT_TRUE(second->isPlaying());
    second->stop();
    EXPECT_FALSE(second->isPlaying());
}

TEST_F(AudioTest, PausedMusicHoldsItsPlaceAndGoesOn) {
    Error error;
    auto player = MusicPlayer::create(sound("bg.mp3"), &error);
    ASSERT_TRUE(player) << error.description;
    player->setNumberOfLoops(-1);
    ASSERT_TRUE(player->play());
    player->pause();
    EXPECT_TRUE(player->isPaused());
    EXPECT_FALSE(player->isPlaying());
    // Mix_PausedMusic reads SDL_mixer's own state, so this shows the pause reached the mixer and
    // is not only a flag kept in the player.
    EXPECT_EQ(Mix_PausedMusic(), 1) << "the mixer holds the music";
    player->resume();
    EXPECT_FALSE(player->isPaused());
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(Mix_PausedMusic(), 0);
    player->pause();
    player->stop();
    EXPECT_FALSE(player->isPaused()) << "a stopped player plays from the start";
}

TEST_F(AudioTest, MusicThatCannotBeReadOrDecodedIsAnError) {
    Error error;
    EXPECT_FALSE(MusicPlayer::create(testenv::tempDir() / "missing.mp3", &error));
    // Code 1 is a file that cannot be read. Code 2, below, is a file that can be read but does not
    // decode.
    EXPECT_EQ(error.code, 1);
    EXPECT_FALSE(error.description.empty());

    auto junk = testenv::tempDir() / "junk.mp3";
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete before create reads it.
    std::ofstream(junk) << "this is not audio";
    error = {};
    EXPECT_FALSE(MusicPlayer::create(junk, &error));
    EXPECT_EQ(error.code, 2);
}

TEST_F(AudioTest, EffectsOverlapAndBrokenFilesAreSkipped) {
    EXPECT_TRUE(SoundEffects::shared().play(sound("kill.mp3")));
    EXPECT_TRUE(SoundEffects::shared().play(sound("kill.mp3")));
    EXPECT_TRUE(SoundEffects::shared().play(sound("end.mp3")));

    auto junk = testenv::tempDir() / "junk.mp3";
    std::ofstream(junk) << "noise";
    EXPECT_FALSE(SoundEffects::shared().play(junk));
    EXPECT_FALSE(SoundEffects::shared().play(junk));
    // Two failed plays of the same file give one "cannot load" line.
    EXPECT_EQ(linesContaining("cannot load"), 1);
}

TEST_F(AudioTest, WithoutASoundDeviceEverythingIsSilentAndSaidOnce) {
    // A driver name SDL does not know makes open fail, as on a machine with no sound device.
    useDriver("no-such-driver");
    EXPECT_FALSE(AudioDevice::shared().open());
    EXPECT_FALSE(SoundEffects::shared().play(sound("kill.mp3")));
    EXPECT_FALSE(SoundEffects::shared().play(sound("killed.mp3")));

    Error error;
    auto music = MusicPlayer::create(sound("bg.mp3"), &error);
    ASSERT_TRUE(music) << "a readable file still makes a (silent) player";
    music->setNumberOfLoops(-1);
    EXPECT_FALSE(music->play());
    EXPECT_FALSE(music->isPlaying());
    music->stop();
    EXPECT_FALSE(MusicPlayer::create(testenv::tempDir() / "missing.mp3", &error)) << "a missing file is still an error";

    // Every failing call above is covered by this one log line.
    EXPECT_EQ(linesContaining("no sound device"), 1);
}

// Runs `work` with the process's stderr going to a file, and returns what was written there.
std::string stderrOf(const std::function<void()>& work) {
    const auto path = testenv::tempDir() / "stderr.txt";
    std::fflush(stderr);
    // fflush first sends any pending output to the real stderr. The duplicate keeps that stream so
    // it can be put back afterwards.
    const int saved = ::dup(STDERR_FILENO);
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(file, STDERR_FILENO);
    ::close(file);
    // While work runs, anything written through stderr or straight to descriptor 2 goes into the
    // file.
    work();
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(AudioTest, TheSoundSystemsOwnComplaintsStayOffStderr) {
    // Through ALSA, as SDL picks it on a desktop without a sound server. Without a card ALSA
    // has a screenful to say; the log line is the one report. With a card the device opens.
    useDriver("alsa");
    bool opened = false;
    const std::string written = stderrOf([&] { opened = AudioDevice::shared().open(); });
    // Empty whether or not the device opened.
    EXPECT_EQ(written, "");
    if (!opened) {
        EXPECT_EQ(linesContaining("no sound device"), 1);
    }
}

}  // namespace
