#pragma once
// The responder chain: objects that take touches and keyboard focus. Touches a responder does
// not handle go to its next responder (a view's superview, a screen's view goes to its screen).
#include <memory>
#include <vector>

#include "platform/ui/Touch.h"

namespace platform::ui {

class Responder : public std::enable_shared_from_this<Responder> {
public:
    virtual ~Responder() = default;

    virtual Responder* nextResponder() const { return nullptr; }

    // Touch handling; by default each passes the touches on to the next responder.
    virtual void touchesBegan(const TouchList& touches);
    virtual void touchesMoved(const TouchList& touches);
    virtual void touchesEnded(const TouchList& touches);
    virtual void touchesCancelled(const TouchList& touches);

    // Keyboard focus. Only one responder holds it at a time; taking it first asks the holder
    // to resign, and fails when that holder refuses.
    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool canResignFirstResponder() const { return true; }
    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const;

    // The responder that holds focus at the moment of the call, or nullptr. Goes through a
    // process-wide weak slot that is cleared first and filled by findFirstResponder(), so a
    // stale answer from an earlier call is never returned and nothing is kept alive.
    static std::shared_ptr<Responder> currentFirstResponder();
    // Puts this responder in the lookup slot (the sender is ignored).
    void findFirstResponder(const Responder* sender);
    // Drops focus without asking the holder (a window closing, a forced end of editing).
    static void forceResign();
    static void resetForTesting();
    // True while focus moves from one responder to another (the old one is resigning).
    static bool isHandingOver();

protected:
    virtual void didBecomeFirstResponder() {}
    virtual void didResignFirstResponder() {}
};

}  // namespace platform::ui
