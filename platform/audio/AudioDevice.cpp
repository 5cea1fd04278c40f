#include "platform/audio/AudioDevice.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include "platform/audio/SoundEffects.h"
#include "platform/foundation/Log.h"

namespace platform::audio {

namespace {
// Enough voices for several kill sounds over each other and the end sound.
constexpr int kEffectChannels = 16;

// While SDL opens the device through ALSA, ALSA's own error lines are kept off stderr: without
// a sound card it prints a screenful of configuration errors before SDL gives up, and SDL's
// one-line reason, in our warning, says it all. The library is the one SDL loaded (nothing is
// loaded here); ALSA's default printer is back once the device is open or given up.
class QuietAlsa {
public:
    QuietAlsa() {
        m_library = dlopen("libasound.so.2", RTLD_NOW | RTLD_NOLOAD);
        if (m_library) m_setHandler = reinterpret_cast<SetHandler>(dlsym(m_library, "snd_lib_error_set_handler"));
        if (m_setHandler) m_setHandler(&ignore);
    }
    ~QuietAlsa() {
        if (m_setHandler) m_setHandler(nullptr);
        if (m_library) dlclose(m_library);
    }
    QuietAlsa(const QuietAlsa&) = delete;
    QuietAlsa& operator=(const QuietAlsa&) = delete;

private:
    using Handler = void (*)(const char* file, int line, const char* function, int error, const char* fmt, ...);
    using SetHandler = int (*)(Handler);
    static void ignore(const char*, int, const char*, int, const char*, ...) {}
    void* m_library = nullptr;
    SetHandler m_setHandler = nullptr;
};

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
    int opened = 0;
    {
        QuietAlsa quiet;
        opened = Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024);
    }
    if (opened != 0) {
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
