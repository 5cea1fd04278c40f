#pragma once
// What the program offers to the people and tools that check it: with the setting
// screenshot_dir, the signal SIGUSR1 saves the next drawn frame there as shot-<n>.png and logs
// which screen is on top ("app: screenshot <n> <screen>"), where its first list or pages stand
// ("app: scroll at screenshot <n>: <x> <y> of <largest x> <largest y>") and, over a game, where
// the player's head is and the countdown ("app: game at screenshot <n>: head <x> <y> countdown
// <ms>"); the end-to-end tests drive it.
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/ui/Application.h"

namespace platform::ui {
class SdlAppHost;
}

class AppDiagnostics {
public:
    explicit AppDiagnostics(platform::ui::SdlAppHost& host);
    ~AppDiagnostics();
    AppDiagnostics(const AppDiagnostics&) = delete;
    AppDiagnostics& operator=(const AppDiagnostics&) = delete;

    // The layout name of the top screen and of every popup over it, e.g.
    // "StartViewController+ConfirmView".
    std::string describeTop() const;

private:
    void frame();

    platform::ui::SdlAppHost& m_host;
    std::filesystem::path m_dir;
    int64_t m_shots = 0;
    platform::ui::FrameCallbackToken m_token;
};
