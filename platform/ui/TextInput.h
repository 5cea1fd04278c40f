#pragma once
// A responder that takes typed text (the text field). The window sends it what the
// keyboard and the input method produce while it holds focus.
#include <string>

#include "platform/foundation/Geometry.h"

namespace platform::ui {

class TextInputClient {
public:
    virtual ~TextInputClient() = default;
    // Committed text (typed characters, or a finished input-method composition).
    virtual void insertText(const std::string& utf8) = 0;
    // The input method's unfinished composition, shown in place; empty ends it.
    virtual void setMarkedText(const std::string& utf8) = 0;
    virtual void deleteBackward() = 0;
    virtual void returnKeyPressed() = 0;
};

}  // namespace platform::ui
