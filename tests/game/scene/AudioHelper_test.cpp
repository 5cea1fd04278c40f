/*
 * Tests AudioHelper's two sound switches, how stored preference values read as booleans, and which
 * sound file each game event type plays. It also checks that sounds go through the scene's
 * sound-player hook without leaving waiting actions. The fixture resets AudioHelper before and
 * after each test and records every sound name the scene is asked to play, so playback is observed
 * without a sound device. One test drives the real file lookup against SDL's dummy audio driver.
 */
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "game/scene/AudioHelper.h"
#include "platform/audio/AudioDevice.h"
#include "platform/foundation/Preferences.h"
#include "platform/sprite/Scene.h"
#include "services/prefs/PrefKeys.h"

using platform::Preferences;
using platform::sprite::Node;
using platform::sprite::Scene;

namespace {

class AudioHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        AudioHelper::resetForTesting();
        // The layer is added to the scene so that sounds run on it reach this hook when the scene
        // updates.
        scene->setSoundPlayer([this](const std::string& name) { played.push_back(name); });
        scene->addChild(layer);
    }
    void TearDown() override { AudioHelper::resetForTesting(); }
    std::shared_ptr<Scene> scene = Scene::create({1136, 640});
    std::shared_ptr<Node> layer = Node::create();
    std::vector<std::string> played;
};

TEST_F(AudioHelperTest, SwitchesAreOnUntilSwitchedOffAndNotForcedToDisk) {
    EXPECT_TRUE(AudioHelper::backgroundAudioEnabled());
    EXPECT_TRUE(AudioHelper::gameAudioEnabled());

    AudioHelper::setBackgroundAudioEnabled(false);
    EXPECT_FALSE(AudioHelper::backgroundAudioEnabled());
    EXPECT_TRUE(AudioHelper::gameAudioEnabled()) << "the two switches are separate";
    AudioHelper::setGameAudioEnabled(false);
    EXPECT_FALSE(AudioHelper::gameAudioEnabled());
    // The setter changes the in-memory preferences at once; only synchronize() writes them, as the
    // reloads below show.
    EXPECT_EQ(Preferences::standard().get(GAME_AUDIO_KEY), nlohmann::json(false));

    // Written with the rest of the defaults, not at once: a crash now forgets the change.
    Preferences::standard().reloadForTesting();
    EXPECT_TRUE(AudioHelper::gameAudioEnabled());
    AudioHelper::setGameAudioEnabled(false);
    // After synchronize, the false survives the reload.
    Preferences::standard().synchronize();
    Preferences::standard().reloadForTesting();
    EXPECT_FALSE(AudioHelper::gameAudioEnabled());
}

TEST_F(AudioHelperTest, StoredValuesReadAsBooleans) {
    // An absent key would read true, the default, so the cases "" and "0" reading false show that
    // non-boolean values are converted rather than ignored.
    const std::pair<nlohmann::json, bool> cases[] = {
        {true, true}, {false, false}, {1, true}, {0, false}, {"YES", true}, {"0", false}, {"", false},
    };
    for (const auto& [stored, expected] : cases) {
        Preferences::standard().set(GAME_AUDIO_KEY, stored);
        EXPECT_EQ(AudioHelper::gameAudioEnabled(), expected) << stored.dump();
    }
}

TEST_F(AudioHelperTest, EachTypePlaysItsSoundOnTheNodeWithoutWaiting) {
    AudioHelper::playGameAudioWithLayer(layer, 0);
    AudioHelper::playGameAudioWithLayer(layer, 0);
    AudioHelper::playGameAudioWithLayer(scene, 1);
    AudioHelper::playGameAudioWithLayer(scene, 2);
    // A single 1/60-second update is enough for all four sounds, so none waits for another.
    // Sorting removes whatever order the scene plays them in.
    scene->update(1.0 / 60);
    std::sort(played.begin(), played.end());
    // Types 0, 1 and 2 map to kill.mp3, killed.mp3 and end.mp3, and type 0 sent twice plays twice.
    EXPECT_EQ(played, (std::vector<std::string>{"end.mp3", "kill.mp3", "kill.mp3", "killed.mp3"}));
    EXPECT_FALSE(layer->hasActions());
}

TEST_F(AudioHelperTest, UnknownTypesAreIgnored) {
    // 1LL << 40 checks that a large type is not cut down to a known one such as 0.
    for (int64_t type : {-1LL, 3LL, 1LL << 40}) AudioHelper::playGameAudioWithLayer(layer, type);
    scene->update(1.0 / 60);
    EXPECT_TRUE(played.empty());
    AudioHelper::playGameAudioWithLayer(nullptr, 0);  // no node: nothing to run it on
}

TEST_F(AudioHelperTest, TheSoundHookFindsTheBundledFiles) {
    // SDL's dummy sound driver stands in for a sound card: a found and decoded file starts playing.
    const char* old = std::getenv("SDL_AUDIODRIVER");
    const std::string oldDriver = old ? old : "";
    // The device is closed first so that it reopens with the dummy driver. It is closed again
    // afterwards so that later tests do not inherit it.
    platform::audio::AudioDevice::shared().close();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    for (const char* name : {"kill.mp3", "killed.mp3", "end.mp3"})
        EXPECT_TRUE(AudioHelper::playSoundFile(name)) << name;
    EXPECT_FALSE(AudioHelper::playSoundFile("no-such-sound.mp3"));
    platform::audio::AudioDevice::shared().close();
    // The variable is restored, or removed if it was unset, leaving the environment as it was
    // found.
    if (old) {
        setenv("SDL_AUDIODRIVER", oldDriver.c_str(), 1);
    } else {
        unsetenv("SDL_AUDIODRIVER");
    }
}

TEST_F(AudioHelperTest, SoundsOffPlaysNothingAndBuildsNoTable) {
    AudioHelper::setGameAudioEnabled(false);
    AudioHelper::playGameAudioWithLayer(layer, 0);
    scene->update(1.0 / 60);
    EXPECT_TRUE(played.empty());
    // With sounds off the sound table is never built. Turning sounds on builds it at the next
    // play.
    EXPECT_FALSE(AudioHelper::soundTableBuiltForTesting());
    AudioHelper::setGameAudioEnabled(true);
    AudioHelper::playGameAudioWithLayer(layer, 0);
    EXPECT_TRUE(AudioHelper::soundTableBuiltForTesting());
}

}  // namespace
