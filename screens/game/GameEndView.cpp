/*
 * Builds the end panel from its layout, fills in the two counts and animates the container in. Its
 * three button actions pass an event code to the callback the screen gave showInView. Share calls
 * that callback with the panel left in place, while back and again remove the panel first.
 */
#include "screens/game/GameEndView.h"

#include <string>

#include "screens/kit/PopupSupport.h"
#include "screens/kit/ViewAnimationHelper.h"

using namespace platform;
using namespace platform::ui;

GameEndView::GameEndView() {
    registerAction("share:", [this](View* sender) { share(sender); });
    registerAction("back:", [this](View* sender) { back(sender); });
    registerAction("again:", [this](View* sender) { again(sender); });
}

std::shared_ptr<GameEndView> GameEndView::showInView(const ViewPtr& host, int64_t length, int64_t kill,
                                                     EventCallback callBack) {
    if (!host) return nullptr;
    auto panel = kit::loadPopup<GameEndView>("GameEndView", host.get());
    if (!panel) return nullptr;
    panel->centerContainer(*host);
    host->addSubview(panel);
    if (auto label = panel->lengthLabel()) label->setText(std::to_string(length));
    if (auto label = panel->killLabel()) label->setText(std::to_string(kill));
    panel->m_eventCallback = std::move(callBack);
    ViewAnimationHelper::showViewWithAnimation(panel->containerView());
    return panel;
}

void GameEndView::centerContainer(const View& host) {
    // Centres the container on half the host's width but half the panel's own height;
    // hostBoundsChanged repeats this when the host resizes.
    if (auto box = containerView()) box->setCenter({host.frame().size.width * 0.5, frame().size.height * 0.5});
}

void GameEndView::hostBoundsChanged(const View& host) {
    centerContainer(host);
}

void GameEndView::share(View*) {
    // The panel stays; the callback may run again for another share.
    if (m_eventCallback) {
        // The panel and a copy of the callback are held for the call, so the callback may remove
        // the panel or replace m_eventCallback without destroying what is running.
        auto keep = sharedFromThis();
        EventCallback callback = m_eventCallback;
        callback(GameEndEventShare);
    }
}

void GameEndView::back(View*) {
    removeThenCall(*this, m_eventCallback, GameEndEventBack);
}

void GameEndView::again(View*) {
    removeThenCall(*this, m_eventCallback, GameEndEventAgain);
}
