/*
 * Reads and writes the two sound switches in the standard preferences and plays game sounds. A
 * switch that was never stored counts as on. Game sounds go out as play-sound actions on a node,
 * named through a three-entry table built on the first play that passes the switch. File sounds go
 * straight to the shared sound-effects player by resource path. Tests can check and drop the
 * table, so the next play builds it again.
 */
#include "game/scene/AudioHelper.h"

#include <array>
#include <nlohmann/json.hpp>
#include <optional>

#include "game/scene/GameResources.h"
#include "platform/audio/SoundEffects.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Preferences.h"
#include "platform/sprite/Action.h"
#include "services/prefs/PrefKeys.h"

namespace {

// Empty until the first game sound that passes the switch check; the sound type is the index.
std::optional<std::array<std::string, 3>> g_soundTable;

// A stored switch: absent reads as on; numbers and texts read as booleans leniently.
bool switchValue(const char* key) {
    auto value = platform::Preferences::standard().get(key);
    if (!value || value->is_null()) return true;
    if (value->is_boolean()) return value->get<bool>();
    if (value->is_number()) return value->get<double>() != 0;
    // Skips spaces, tabs, zeros and signs and decides on the first other character: "007", "-1",
    // "yes" and "true" read as on; "0", "" and "no" read as off.
    if (value->is_string()) {
        for (char c : value->get<std::string>()) {
            if (c == ' ' || c == '\t' || c == '0' || c == '+' || c == '-') continue;
            return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
        }
    }
    // Objects, arrays and strings with nothing but skipped characters read as off.
    return false;
}

// Kept in memory; written with the rest of the defaults, not forced to disk at once.
void setSwitch(const char* key, bool enabled) {
    platform::Preferences::standard().set(key, enabled);
}

}  // namespace

bool AudioHelper::backgroundAudioEnabled() {
    return switchValue(BACKGROUND_AUDIO_KEY);
}
void AudioHelper::setBackgroundAudioEnabled(bool enabled) {
    setSwitch(BACKGROUND_AUDIO_KEY, enabled);
}
bool AudioHelper::gameAudioEnabled() {
    return switchValue(GAME_AUDIO_KEY);
}
void AudioHelper::setGameAudioEnabled(bool enabled) {
    setSwitch(GAME_AUDIO_KEY, enabled);
}

void AudioHelper::playGameAudioWithLayer(const platform::sprite::NodePtr& layer, int64_t type) {
    if (!gameAudioEnabled()) return;
    if (!g_soundTable) g_soundTable = std::array<std::string, 3>{"kill.mp3", "killed.mp3", "end.mp3"};
    // A type out of range logs a warning and plays nothing, though the table has been built by
    // then.
    if (type < 0 || type >= static_cast<int64_t>(g_soundTable->size())) {
        platform::Log::warning(platform::format("unknown game sound type %lld ignored", static_cast<long long>(type)));
        return;
    }
    // With no layer the type is still checked but nothing plays.
    if (layer) layer->runAction(platform::sprite::Action::playSound((*g_soundTable)[type], false));
}

bool AudioHelper::playSoundFile(const std::string& fileName) {
    return platform::audio::SoundEffects::shared().play(GameResources::soundPath(fileName));
}

bool AudioHelper::soundTableBuiltForTesting() {
    return g_soundTable.has_value();
}
void AudioHelper::resetForTesting() {
    g_soundTable.reset();
}
