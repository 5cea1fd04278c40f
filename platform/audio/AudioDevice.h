#pragma once
// The one sound output of the process, opened on first use through SDL2_mixer. Machines
// without a sound device are normal here (servers, CI, a desktop without a card): the device
// then stays closed, every player stays silent, and the log says so once.
#include <string>

namespace platform::audio {

class AudioDevice {
public:
    static AudioDevice& shared();

    // Opens the device on the first call; true while it is open. A failure is logged once and
    // not retried until close().
    bool open();
    bool isOpen() const { return m_open; }
    // Why the device could not be opened ("" while open or not yet tried).
    const std::string& failure() const { return m_failure; }
    // Stops every sound and releases the device (tests, shutdown).
    void close();

private:
    AudioDevice() = default;
    bool m_open = false;
    bool m_tried = false;
    std::string m_failure;
};

}  // namespace platform::audio
