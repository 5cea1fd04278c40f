#pragma once
// The player reads the platform's failure texts in a Chinese interface.
#include <string>

namespace nettest {

// Chinese, with no English words (upper-case names such as JSON may stand).
inline bool readsAsChinese(const std::string& text) {
    bool cjk = false;
    for (unsigned char c : text) {
        if (c >= 'a' && c <= 'z') return false;
        if (c >= 0xE4 && c <= 0xE9) cjk = true;
    }
    return cjk;
}

}  // namespace nettest
