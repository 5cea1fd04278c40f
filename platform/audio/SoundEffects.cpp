#include "platform/audio/SoundEffects.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include "platform/audio/AudioDevice.h"
#include "platform/foundation/Log.h"

namespace platform::audio {

SoundEffects& SoundEffects::shared() {
    static SoundEffects effects;
    return effects;
}

SoundEffects::~SoundEffects() {
    // The device may already be gone at process exit; the chunks are plain memory then.
    if (AudioDevice::shared().isOpen()) purge();
}

Mix_Chunk* SoundEffects::chunkFor(const std::filesystem::path& file) {
    auto it = m_chunks.find(file.string());
    if (it != m_chunks.end()) return it->second;
    // The stream is closed here rather than by the mixer, whose failure path leaks it.
    Mix_Chunk* chunk = nullptr;
    if (SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rb")) {
        chunk = Mix_LoadWAV_RW(rw, 0);
        SDL_RWclose(rw);
    }
    if (!chunk) Log::warning(format("audio: cannot load %s (%s)", file.c_str(), Mix_GetError()));
    m_chunks.emplace(file.string(), chunk);
    return chunk;
}

bool SoundEffects::play(const std::filesystem::path& file) {
    if (!AudioDevice::shared().open()) return false;
    Mix_Chunk* chunk = chunkFor(file);
    if (!chunk) return false;
    return Mix_PlayChannel(-1, chunk, 0) >= 0;
}

void SoundEffects::purge() {
    for (auto& [name, chunk] : m_chunks) {
        if (chunk) Mix_FreeChunk(chunk);
    }
    m_chunks.clear();
}

}  // namespace platform::audio
