/*
 * Shows a spinner cover over a host and records each one in a static list of weak pointers, so
 * dismissAll can reach those still alive. showProgressInView loads the layout or falls back to a
 * bare cover, adds it to the host and records it. It then fills the optional message and starts
 * the indicator according to the type; the delayed type shows nothing until a scheduled reveal.
 * Both the reveal and shownSpinners check the dismissed flag, which dismiss sets.
 */
#include "screens/kit/ProgressView.h"

#include <algorithm>

#include "platform/foundation/RunLoop.h"
#include "screens/kit/PopupSupport.h"

using namespace platform;
using namespace platform::ui;

namespace {

// Every spinner shown, held weakly: the list keeps none of them alive.
std::vector<std::weak_ptr<ProgressView>>& shown() {
    static std::vector<std::weak_ptr<ProgressView>> list;
    return list;
}

}  // namespace

ProgressView::ProgressView() = default;

void ProgressView::awakeFromLayout() {
    if (auto box = msgBgView()) {
        box->setCornerRadius(6);
        box->setClipsToBounds(true);
    }
}

std::shared_ptr<ProgressView> ProgressView::showProgressInView(const ViewPtr& host, int64_t type,
                                                               const std::optional<std::string>& msg) {
    // The caller always gets a spinner to dismiss. Without a host it is shown nowhere; without
    // its layout (logged) it is a bare clear cover that still holds the screen until dismissed.
    auto popup = kit::loadPopup<ProgressView>("ProgressView", host.get());
    if (!popup) {
        popup = make<ProgressView>();
        popup->setFrame(kit::hostFrame(host.get()));
    }
    if (host) host->addSubview(popup);
    auto& list = shown();
    // Expired entries are pruned on every show, so the list holds only spinners still alive plus
    // the new one.
    list.erase(std::remove_if(list.begin(), list.end(), [](auto& w) { return w.expired(); }), list.end());
    list.push_back(popup);

    // An empty message counts as none and hides the message box.
    bool hasMessage = msg && !msg->empty();
    if (auto box = popup->msgBgView()) box->setHidden(!hasMessage);
    if (hasMessage)
        if (auto label = popup->msgLabel()) label->setText(*msg);

    auto indicator = popup->indicatorView();
    // Any other type value leaves the indicator as the layout set it.
    if (type == ProgressViewTypeImmediate) {
        if (indicator) indicator->startAnimating();
    } else if (type == ProgressViewTypeClear) {
        popup->setBackgroundColor(Color::clear());
        if (indicator) indicator->startAnimating();
    } else if (type == ProgressViewTypeDelayed) {
        // Delayed: the cover stays clear and the indicator hidden for kRevealDelay (0.5 s); only
        // then is the layout's background put back and the spinner started.
        Color kept = popup->backgroundColor();
        popup->setBackgroundColor(Color::clear());
        if (indicator) indicator->setHidden(true);
        std::weak_ptr<ProgressView> weak = popup;
        RunLoop::main().schedule(kRevealDelay, [weak, kept] {
            auto self = weak.lock();
            // A spinner that is dismissed or released before the delay ends is never revealed.
            if (!self || self->m_progressViewDismissed) return;
            self->setBackgroundColor(kept);
            if (auto spinner = self->indicatorView()) {
                spinner->setHidden(false);
                spinner->startAnimating();
            }
        });
    }
    return popup;
}

std::shared_ptr<ProgressView> ProgressView::showProgressInView(const ViewPtr& host) {
    return showProgressInView(host, ProgressViewTypeImmediate, std::nullopt);
}

std::shared_ptr<ProgressView> ProgressView::showDelayedProgressInView(const ViewPtr& host) {
    return showProgressInView(host, ProgressViewTypeDelayed, std::nullopt);
}

std::shared_ptr<ProgressView> ProgressView::showProgressInView(const ViewPtr& host, const std::string& tip) {
    return showProgressInView(host, ProgressViewTypeImmediate, tip);
}

void ProgressView::dismiss() {
    // Set before removal so that a pending delayed reveal sees it.
    m_progressViewDismissed = true;
    removeFromSuperview();
}

std::vector<std::shared_ptr<ProgressView>> ProgressView::shownSpinners() {
    std::vector<std::shared_ptr<ProgressView>> result;
    for (auto& weak : shown())
        if (auto spinner = weak.lock(); spinner && !spinner->m_progressViewDismissed) result.push_back(spinner);
    return result;
}

size_t ProgressView::dismissAll() {
    auto spinners = shownSpinners();
    for (auto& spinner : spinners) spinner->dismiss();
    // The whole list is cleared, dismissed or not; the returned count covers only those that were
    // still undismissed.
    shown().clear();
    return spinners.size();
}
