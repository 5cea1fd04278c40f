#pragma once
// What `coiltrek --help` prints: the command line and every setting with its default. The
// README's settings table lists the same settings with the same defaults (a test holds them
// together).
#include <string>
#include <vector>

class ProgramUsage {
public:
    struct Setting {
        std::vector<std::string> names;  // settings that share one line, e.g. window_width, window_height
        std::string defaultValue;        // as the README's table says it
        std::string meaning;
    };
    static const std::vector<Setting>& settings();
    static std::string text();
};
