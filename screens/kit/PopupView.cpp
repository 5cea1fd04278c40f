/*
 * Keeps a popup sized to its host's bounds, then lets the subclass re-place its contents.
 */
#include "screens/kit/PopupView.h"

PopupView::PopupView(platform::Rect frame) : View(frame) {}

void PopupView::superviewBoundsChanged() {
    auto host = superview();
    if (!host) return;
    setFrame(host->bounds());
    hostBoundsChanged(*host);
}
