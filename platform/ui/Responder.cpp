/*
 * Keeps one focused responder in a weak static slot, so focus never keeps a responder alive and a
 * destroyed holder reads as none. becomeFirstResponder asks the current holder to resign, flagging
 * the handover meanwhile, and takes the slot only if that holder agrees. resignFirstResponder and
 * forceResign clear the slot and run the didResign hook. Unhandled touches climb nextResponder.
 * currentFirstResponder answers through a second weak slot that findFirstResponder fills.
 */
#include "platform/ui/Responder.h"

#include "platform/ui/View.h"

namespace platform::ui {

namespace {

std::weak_ptr<Responder>& focused() {
    static std::weak_ptr<Responder> slot;
    return slot;
}

// Filled only during currentFirstResponder(); never keeps a responder alive.
std::weak_ptr<Responder>& lookupSlot() {
    static std::weak_ptr<Responder> slot;
    return slot;
}

bool g_handingOver = false;

}  // namespace

bool Responder::isHandingOver() {
    return g_handingOver;
}

void Responder::touchesBegan(const TouchList& touches) {
    if (auto* next = nextResponder()) next->touchesBegan(touches);
}
void Responder::touchesMoved(const TouchList& touches) {
    if (auto* next = nextResponder()) next->touchesMoved(touches);
}
void Responder::touchesEnded(const TouchList& touches) {
    if (auto* next = nextResponder()) next->touchesEnded(touches);
}
void Responder::touchesCancelled(const TouchList& touches) {
    if (auto* next = nextResponder()) next->touchesCancelled(touches);
}

bool Responder::becomeFirstResponder() {
    auto current = focused().lock();
    // Asking again while already focused succeeds without running didBecomeFirstResponder again.
    if (current.get() == this) return true;
    if (!canBecomeFirstResponder()) return false;
    if (current) {
        // The flag is cleared before the answer is checked, so a refusal also leaves it false.
        g_handingOver = true;
        bool resigned = current->resignFirstResponder();
        g_handingOver = false;
        if (!resigned) return false;
    }
    // Needs shared_ptr ownership; otherwise weak_from_this is empty and the slot reads as no
    // focus.
    focused() = weak_from_this();
    didBecomeFirstResponder();
    return true;
}

bool Responder::resignFirstResponder() {
    if (focused().lock().get() != this) return true;
    if (!canResignFirstResponder()) return false;
    // Cleared before the hook, so isFirstResponder is already false inside
    // didResignFirstResponder.
    focused().reset();
    didResignFirstResponder();
    return true;
}

void Responder::forceResign() {
    // Locking before the reset keeps the old holder alive through its hook.
    auto current = focused().lock();
    focused().reset();
    if (current) current->didResignFirstResponder();
}

bool Responder::isFirstResponder() const {
    return focused().lock().get() == this;
}

std::shared_ptr<Responder> Responder::currentFirstResponder() {
    lookupSlot().reset();
    // The focused responder answers the lookup itself; nobody answers when none is focused.
    if (auto current = focused().lock()) current->findFirstResponder(nullptr);
    auto found = lookupSlot().lock();
    lookupSlot().reset();
    return found;
}

void Responder::findFirstResponder(const Responder*) {
    lookupSlot() = weak_from_this();
}

void Responder::resetForTesting() {
    focused().reset();
    lookupSlot().reset();
}

}  // namespace platform::ui
