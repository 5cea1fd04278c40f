#include "platform/audio/AudioDevice.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include "platform/audio/SoundEffects.h"
#include "platform/foundation/Log.h"

namespace platform::audio {

namespace {
// Enough voices for several kill sounds over each other and the end sound.
constexpr int kEffectChannels = 16;
}  // namespace

AudioDevice& AudioDevice::shared() {
    static AudioDevice device;
    return device;
}

bool AudioDevice::open() {
    if (m_open || m_tried) return m_open;
    m_tried = true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        m_failure = SDL_GetError();
        Log::warning(format("audio: no sound device (%s); the game runs silently", m_failure.c_str()));
        return false;
    }
    Mix_Init(MIX_INIT_MP3);
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        m_failure = Mix_GetError();
        Log::warning(format("audio: no sound device (%s); the game runs silently", m_failure.c_str()));
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_AllocateChannels(kEffectChannels);
    m_open = true;
    m_failure.clear();
    return true;
}

void AudioDevice::close() {
    if (m_open) {
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        SoundEffects::shared().purge();
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    m_open = false;
    m_tried = false;
    m_failure.clear();
}

}  // namespace platform::audio
