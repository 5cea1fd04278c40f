#pragma once
// A popup laid over a screen: it covers all that its host shows, and takes the host's bounds
// again whenever the host is resized or scrolled.
#include "platform/ui/View.h"

class PopupView : public platform::ui::View {
public:
    explicit PopupView(platform::Rect frame = {});

    // Takes the host's bounds, then lets the popup place its contents (hostBoundsChanged).
    void superviewBoundsChanged() final;

protected:
    // Called after the popup has taken its host's new bounds: a popup whose box is centred or
    // sized by the host places it again here.
    virtual void hostBoundsChanged(const platform::ui::View& host) { (void)host; }
};
