#pragma once
// Short sound effects: each file is decoded once and kept; a play starts at once on a free
// voice and does not wait, so effects may overlap.
#include <filesystem>
#include <map>
#include <string>

struct Mix_Chunk;

namespace platform::audio {

class SoundEffects {
public:
    static SoundEffects& shared();

    // Starts the effect; false when there is no sound device, the file cannot be decoded or
    // every voice is busy. A file that fails to decode is logged once.
    bool play(const std::filesystem::path& file);
    // Frees every decoded effect (the device closes, tests).
    void purge();

private:
    SoundEffects() = default;
    ~SoundEffects();
    Mix_Chunk* chunkFor(const std::filesystem::path& file);

    std::map<std::string, Mix_Chunk*> m_chunks;  // a null entry: the file failed to decode
};

}  // namespace platform::audio
