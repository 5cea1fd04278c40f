#pragma once
// The two sound switches (kept in the user defaults, on unless switched off) and the three
// game sound effects.
#include <cstdint>
#include <string>

#include "platform/sprite/Node.h"

class AudioHelper {
public:
    static bool backgroundAudioEnabled();
    static void setBackgroundAudioEnabled(bool enabled);
    static bool gameAudioEnabled();
    static void setGameAudioEnabled(bool enabled);

    // Runs the sound of the type (0 kill, 1 killed, 2 end) on the node without waiting, while
    // game sounds are on. Other types are ignored.
    static void playGameAudioWithLayer(const platform::sprite::NodePtr& layer, int64_t type);

    // Plays a bundled sound file by name through the audio layer (the scenes' sound hook);
    // false when nothing sounds (no device, no such file).
    static bool playSoundFile(const std::string& fileName);

    static bool soundTableBuiltForTesting();
    static void resetForTesting();
};
