/*
 * Shows one activity popup. showInView registers the class, loads the ActivityView layout and
 * fills the title, picture and button from the ActivityItem. It keeps the host weakly and the item
 * strongly. confirmPressed closes a type 0 activity. For other types it asks the server for the
 * coins while a spinner shows in the host, then shows the reply's text or the error in a
 * ConfirmView there.
 */
#include "screens/menu/ActivityView.h"

#include "platform/foundation/JsonUtil.h"
#include "platform/foundation/Log.h"
#include "platform/net/ImageDownloaderViews.h"
#include "platform/ui/LayoutLoader.h"
#include "platform/ui/Resources.h"
#include "screens/kit/ConfirmView.h"
#include "screens/kit/ProgressView.h"
#include "screens/kit/ViewAnimationHelper.h"
#include "services/api/SnakeAPI.h"

using namespace platform;
using namespace platform::ui;

ActivityView::ActivityView() {
    registerAction("confirmPressed:", [this](View* sender) { confirmPressed(sender); });
    registerAction("back:", [this](View* sender) { back(sender); });
}

void ActivityView::awakeFromLayout() {
    if (auto box = contentView()) {
        box->setCornerRadius(3);
        box->setClipsToBounds(true);
    }
}

void ActivityView::showInView(const ViewPtr& host, const std::shared_ptr<ActivityItem>& item) {
    // The class is registered once, on the first showInView, before any layout load needs it.
    static const bool registered = registerLayoutClass<ActivityView>("ActivityView");
    (void)registered;
    if (!host || !item) {
        Log::warning("activity: nothing to show, or nowhere to show it");
        return;
    }
    std::string error;
    // A load failure logs the loader's error text, and nothing is shown.
    auto popup = std::dynamic_pointer_cast<ActivityView>(LayoutLoader::load("ActivityView", nullptr, &error));
    if (!popup) {
        Log::error(format("activity: cannot load ActivityView: %s", error.c_str()));
        return;
    }
    if (auto label = popup->titleLabel()) label->setText(item->title());
    if (auto image = popup->contentImageView()) net::setImageWithUrl(image, item->imgurl());
    if (auto button = popup->confirmBtn()) {
        button->setTitle(item->btnText());
        // A type 1 item whose coins were already received gets a different background and a button
        // that takes no touches.
        if (item->type() == 1 && item->coinReceived()) {
            button->setBackgroundImage(Resources::image("share_tip_text_bg"));
            button->setUserInteractionEnabled(false);
        }
    }
    popup->m_showView = host;
    popup->m_item = item;
    popup->setFrame(host->bounds());
    host->addSubview(popup);
    ViewAnimationHelper::showViewWithAnimation(popup->containerView());
}

void ActivityView::confirmPressed(View*) {
    if (!m_item) return;
    if (m_item->type() == 0) {
        back(nullptr);
        return;
    }
    // When the coins were already received, the press does nothing and the popup stays open.
    if (m_item->coinReceived()) return;
    std::string activityId = m_item->activityId();
    // The host is locked before back, so it stays alive to take the spinner after the popup is
    // removed.
    auto host = m_showView.lock();
    back(nullptr);  // the popup goes first; only the spinner and then the answer remain
    if (!host) return;
    std::weak_ptr<ProgressView> spinner = ProgressView::showProgressInView(host);
    std::weak_ptr<View> weakHost = host;
    // A reply of 401 runs neither block: the re-login clears every spinner (ProgressView::dismissAll).
    SnakeAPI::activityApiGetCoinWithActivityId(
        activityId,
        [spinner, weakHost](const nlohmann::json& data) {
            // Both callbacks hold the spinner and host weakly: a gone spinner is not dismissed
            // again, and a gone host gets no dialog.
            if (auto s = spinner.lock()) s->dismiss();
            if (auto host = weakHost.lock())
                ConfirmView::showInView(host, jsonutil::stringValue(jsonutil::member(data, "text")));
        },
        [spinner, weakHost](const Error& error) {
            if (auto s = spinner.lock()) s->dismiss();
            if (auto host = weakHost.lock()) ConfirmView::showInView(host, error.description);
        });
}

void ActivityView::back(View*) {
    // The strong reference keeps the popup alive until removeFromSuperview returns.
    ViewPtr keep = sharedFromThis();
    removeFromSuperview();
}
