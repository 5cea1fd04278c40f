#pragma once
// What Escape does on the shop and the rankings: it closes the popup on top of the screen first
// (the share popup as its close button; an alert answers Escape itself, as its deny or OK button,
// before the screen hears it); a spinner keeps the screen as it is while its request runs. Only
// with nothing on top does the screen itself close.
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "screens/kit/ProgressView.h"
#include "screens/kit/TipView.h"
#include "screens/share/ShareTipView.h"

// True when something on top of `host` took the key.
inline bool closeTopPopup(const platform::ui::ViewPtr& host) {
    if (!host) return false;
    const auto& views = host->subviews();
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        const auto& top = *it;
        if (dynamic_cast<TipView*>(top.get())) continue;  // a toast lets everything through
        if (dynamic_cast<ProgressView*>(top.get())) return true;
        if (auto share = std::dynamic_pointer_cast<ShareTipView>(top)) {
            share->back(nullptr);
            return true;
        }
        return false;
    }
    return false;
}

// A screen's answer to a key: Escape closes the top popup, else the screen (dismissed, animated).
inline bool escapeClosesTopPopupOrScreen(platform::ui::ViewController& screen, platform::ui::Press press) {
    if (press != platform::ui::Press::Escape) return false;
    if (!closeTopPopup(screen.view())) screen.dismissViewController(true);
    return true;
}
