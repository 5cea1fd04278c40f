#pragma once
// A music player for one file, looping as asked. Only one piece of music sounds at a time:
// playing one player takes the output from any other.
#include <filesystem>
#include <memory>

#include "platform/foundation/Error.h"

struct _Mix_Music;

namespace platform::audio {

class MusicPlayer {
public:
    // A player for the file, or nullptr with *error set when the file is missing or cannot be
    // decoded. Without a sound device a player is still made (for a readable file) and is silent.
    static std::unique_ptr<MusicPlayer> create(const std::filesystem::path& file, Error* error = nullptr);
    ~MusicPlayer();
    MusicPlayer(const MusicPlayer&) = delete;
    MusicPlayer& operator=(const MusicPlayer&) = delete;

    // Extra repeats after the first play; a negative value repeats until stopped.
    void setNumberOfLoops(int loops) { m_loops = loops; }
    int numberOfLoops() const { return m_loops; }
    // Starts from the beginning; false when silent.
    bool play();
    void stop();
    // Holds the music where it is, and goes on from there; a player that is not playing is
    // only marked, and plays from the start when next played.
    void pause();
    void resume();
    bool isPaused() const { return m_paused; }
    bool isPlaying() const;

private:
    MusicPlayer() = default;
    _Mix_Music* m_music = nullptr;
    int m_loops = 0;
    bool m_paused = false;
};

}  // namespace platform::audio
