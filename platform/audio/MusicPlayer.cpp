/*
 * Wraps one music file for SDL_mixer, which plays a single music stream at a time; g_current
 * records which player last started it, so pause, resume, stop and isPlaying on any other player
 * leave the mixer alone. create first checks that the file opens, then loads it only if the audio
 * device opens, so without a device it returns a silent player whose play() returns false.
 */
#include "platform/audio/MusicPlayer.h"

#include <fstream>

#include <SDL_mixer.h>

#include "platform/audio/AudioDevice.h"
#include "platform/foundation/Log.h"

namespace platform::audio {

namespace {
constexpr const char* kDomain = "platform.audio";
// The player whose music the mixer holds now, so that stopping another one leaves it alone.
const MusicPlayer* g_current = nullptr;

// Fills error only when the caller passed one; always returns null.
std::unique_ptr<MusicPlayer> fail(Error* error, int64_t code, std::string description) {
    if (error) *error = Error{kDomain, code, std::move(description)};
    return nullptr;
}
}  // namespace

std::unique_ptr<MusicPlayer> MusicPlayer::create(const std::filesystem::path& file, Error* error) {
    std::ifstream probe(file, std::ios::binary);
    if (!probe) return fail(error, 1, "cannot open " + file.string());
    std::unique_ptr<MusicPlayer> player(new MusicPlayer());
    if (AudioDevice::shared().open()) {
        player->m_music = Mix_LoadMUS(file.c_str());
        if (!player->m_music) return fail(error, 2, format("cannot decode %s: %s", file.c_str(), Mix_GetError()));
    }
    return player;
}

MusicPlayer::~MusicPlayer() {
    stop();
    if (m_music && AudioDevice::shared().isOpen()) Mix_FreeMusic(m_music);
}

bool MusicPlayer::play() {
    if (!m_music || !AudioDevice::shared().isOpen()) return false;
    // A negative m_loops loops forever; otherwise the count of plays is m_loops + 1, so m_loops 0
    // plays once and 2 plays three times.
    if (Mix_PlayMusic(m_music, m_loops < 0 ? -1 : m_loops + 1) != 0) {
        Log::warning(format("audio: cannot play music (%s)", Mix_GetError()));
        return false;
    }
    g_current = this;
    m_paused = false;
    return true;
}

void MusicPlayer::pause() {
    // The flag changes even when another player owns the stream, so a later resume() here is not
    // lost.
    if (m_paused) return;
    m_paused = true;
    if (g_current == this && AudioDevice::shared().isOpen()) Mix_PauseMusic();
}

void MusicPlayer::resume() {
    if (!m_paused) return;
    m_paused = false;
    if (g_current == this && AudioDevice::shared().isOpen()) Mix_ResumeMusic();
}

void MusicPlayer::stop() {
    m_paused = false;
    // Stopping a player that does not own the stream only clears its paused flag.
    if (g_current != this) return;
    g_current = nullptr;
    if (AudioDevice::shared().isOpen()) Mix_HaltMusic();
}

bool MusicPlayer::isPlaying() const {
    return g_current == this && !m_paused && AudioDevice::shared().isOpen() && Mix_PlayingMusic() != 0;
}

}  // namespace platform::audio
