/*
 * A popup that lets the player pick an avatar. showInView loads it from its layout, stores the
 * callback, centres it, and animates it in. awakeFromNib builds one button per owned skin head and
 * a ring mask, works out the album head from the per-account preference or from the current
 * avatar, then calls update(). It also creates the avatar handler with the popup as its delegate.
 * Pressing a head calls updateHeadWithUrl, which sends one request at a time and, on success,
 * updates the current user, notifies listeners, and calls the callback. An upload comes back
 * through avatarUpdated and becomes the new album head.
 */
#include "screens/account/ChooseHeadView.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/foundation/Log.h"
#include "platform/net/ImageDownloaderViews.h"
#include "platform/ui/Resources.h"
#include "screens/kit/ConfirmView.h"
#include "screens/kit/PopupSupport.h"
#include "screens/kit/ProgressView.h"
#include "screens/kit/ViewAnimationHelper.h"
#include "services/account/AccountManager.h"
#include "services/api/SnakeAPI.h"
#include "services/config/ConfigHelper.h"
#include "services/prefs/PrefKeys.h"
#include "services/prefs/PrefUtils.h"
#include "services/util/NotificationNames.h"
#include "services/util/NotificationUtils.h"

using namespace platform;
using namespace platform::ui;

namespace {

// Empty string when no one is signed in.
std::string currentAvatarUrl() {
    auto user = AccountManager::currentUser();
    return user ? user->headImageUrl() : std::string();
}

std::string currentUserId() {
    auto user = AccountManager::currentUser();
    return user ? user->userId() : std::string();
}

}  // namespace

ChooseHeadView::ChooseHeadView() {
    // Connects the layout's "dismiss:" action to dismiss().
    registerAction("dismiss:", [this](View* sender) { dismiss(sender); });
}

std::shared_ptr<ChooseHeadView> ChooseHeadView::showInView(const ViewPtr& host, Callback callback) {
    // Returns nullptr when there is no host or the layout fails to load.
    if (!host) return nullptr;
    auto popup = kit::loadPopup<ChooseHeadView>("ChooseHeadView", host.get());
    if (!popup) return nullptr;
    popup->m_chooseCallback = std::move(callback);
    popup->centerContainer(*host);
    host->addSubview(popup);
    ViewAnimationHelper::showViewWithAnimation(popup->containerView());
    return popup;
}

void ChooseHeadView::centerContainer(const View& host) {
    // Centres on the host's size: an 800×600 host puts the centre at (400, 300).
    if (auto container = containerView())
        container->setCenter({host.frame().size.width * 0.5, host.frame().size.height * 0.5});
}

void ChooseHeadView::hostBoundsChanged(const View& host) {
    centerContainer(host);
}

void ChooseHeadView::awakeFromLayout() {
    View::awakeFromLayout();
    // The base class runs first, then the popup builds its own content.
    awakeFromNib();
}

void ChooseHeadView::awakeFromNib() {
    // Lays out first, because the corner radius below is taken from the laid-out button width.
    layoutIfNeeded();
    // The button actions capture a weak pointer, so the buttons the popup owns do not keep the
    // popup alive.
    std::weak_ptr<ChooseHeadView> weak = sharedSelf();
    if (auto album = albumHeadImageBtn()) {
        album->setCornerRadius(album->frame().size.width / 2);
        album->setClipsToBounds(true);
        album->addAction(TouchUpInside, [weak](Control* sender) {
            if (auto self = weak.lock()) self->albumHeadImagePressed(sender);
        });
    }

    // The system heads: the owned skins, in the configuration's order. A skin without a head
    // picture offers nothing to choose.
    auto user = AccountManager::currentUser();
    // With no user the owned list is empty, so no system heads are offered.
    std::vector<int64_t> owned = user ? user->skinIdArr() : std::vector<int64_t>();
    for (auto& skin : ConfigHelper::skinArr()) {
        if (!skin || skin->headImageUrl().empty()) continue;
        if (std::find(owned.begin(), owned.end(), skin->skinId()) == owned.end()) continue;
        m_headImageUrls.push_back(skin->headImageUrl());
    }
    auto scroll = scrollView();
    for (size_t i = 0; i < m_headImageUrls.size(); ++i) {
        // Buttons are 70 points wide and 80 apart, leaving 10-point gaps; index 2 sits at x = 160.
        auto button = make<Button>(makeRect(kHeadStep * double(i), 0, kHeadSide, kHeadSide));
        // The tag is the index into m_headImageUrls; headPressed reads it back.
        button->setTag(static_cast<int64_t>(i));
        net::setBackgroundImageWithUrl(button, m_headImageUrls[i]);
        button->addAction(TouchUpInside, [weak](Control* sender) {
            if (auto self = weak.lock()) self->headPressed(static_cast<Button*>(sender));
        });
        m_headImageBtns.push_back(button);
        if (scroll) scroll->addSubview(button);
    }
    if (scroll) {
        double n = static_cast<double>(m_headImageUrls.size());
        // The content width ends at the last button's right edge: 3 heads give 240 − 10 = 230,
        // which is 160 + 70. The max clamps the width to 0 when there are no heads.
        scroll->setContentSize({std::max(0.0, kHeadStep * n - 10), 30});
        scroll->setShowsHorizontalScrollIndicator(false);
    }
    m_systemHeadImageMaskView =
        make<ImageView>(makeRect(0, 0, kHeadSide, kHeadSide), Resources::image("choosehead_circle"));
    // The ring is added after the buttons so it draws over them, and it takes no touches so taps
    // reach the button underneath.
    m_systemHeadImageMaskView->setUserInteractionEnabled(false);
    if (scroll) scroll->addSubview(m_systemHeadImageMaskView);

    std::string current = currentAvatarUrl();
    bool isSystemHead = std::find(m_headImageUrls.begin(), m_headImageUrls.end(), current) != m_headImageUrls.end();
    std::string account = currentUserId();
    // When the avatar is a system head, the album head can only come from the stored preference,
    // and only if that is a non-empty string.
    if (isSystemHead) {
        if (auto stored = PrefUtils::prefForKey(ALBUM_IMG_URL_KEY, account);
            stored && stored->is_string() && !stored->get<std::string>().empty())
            m_albumHeadImageUrl = stored->get<std::string>();
    } else if (!current.empty()) {
        // An account without an avatar has no album head to offer.
        m_albumHeadImageUrl = current;
        // Without an account id, nothing is stored.
        if (!account.empty()) PrefUtils::setPrefWithKey(ALBUM_IMG_URL_KEY, current, account);
    }
    update();
    // The aliasing constructor shares the popup's ownership but points at its delegate base. This
    // needs the popup to be held by a shared pointer already.
    m_avatarHandler = OVUpdateAvatarHandler::initWithDelegate(std::shared_ptr<OVUpdateAvatarHandlerDelegate>(
        sharedSelf(), static_cast<OVUpdateAvatarHandlerDelegate*>(this)));
}

void ChooseHeadView::update() {
    std::string current = currentAvatarUrl();
    auto it = std::find(m_headImageUrls.begin(), m_headImageUrls.end(), current);
    if (it != m_headImageUrls.end()) {
        size_t i = static_cast<size_t>(it - m_headImageUrls.begin());
        // m_headImageBtns and m_headImageUrls are filled together, so index i matches in both.
        m_systemHeadImageMaskView->setFrame(m_headImageBtns[i]->frame());
        m_systemHeadImageMaskView->setHidden(false);
        // A system head is selected, so the album head is shown unselected, and only if there is
        // one.
        setAlbumHeadImageShow(m_albumHeadImageUrl.has_value(), false, m_albumHeadImageUrl.value_or(""));
    } else {
        m_systemHeadImageMaskView->setHidden(true);
        // A non-system avatar is shown as the selected album head, and hidden when the user has no
        // avatar.
        setAlbumHeadImageShow(!current.empty(), true, current);
    }
}

void ChooseHeadView::setAlbumHeadImageShow(bool show, bool selected, const std::string& url) {
    auto album = albumHeadImageBtn();
    if (album) album->setHidden(!show);
    if (auto mark = albumHeadImageMask()) mark->setHidden(!(show && selected));
    // Shifts the upload button one step (80 points) to the right when the album head takes the
    // first slot.
    if (auto leading = chooseHeadBtnLeadingConstraint()) leading->setConstant(show ? kHeadStep : 0);
    if (show && album) net::setBackgroundImageWithUrl(album, url);
}

void ChooseHeadView::headPressed(Button* sender) {
    // Ignores a null sender or a tag outside the list.
    if (!sender || sender->tag() < 0 || static_cast<size_t>(sender->tag()) >= m_headImageUrls.size()) return;
    const std::string& url = m_headImageUrls[static_cast<size_t>(sender->tag())];
    // Pressing the head that is already the avatar sends nothing.
    if (url != currentAvatarUrl()) updateHeadWithUrl(url);
}

void ChooseHeadView::albumHeadImagePressed(View*) {
    if (!m_albumHeadImageUrl || m_albumHeadImageUrl->empty()) return;
    if (*m_albumHeadImageUrl != currentAvatarUrl()) updateHeadWithUrl(*m_albumHeadImageUrl);
}

void ChooseHeadView::updateHeadWithUrl(const std::string& url) {
    // A press while a request is out is dropped, not queued.
    if (m_updating) return;
    m_updating = true;
    // The spinner is captured by both callbacks, so it is dismissed even if the popup is gone.
    auto spinner = ProgressView::showDelayedProgressInView(sharedFromThis());
    std::weak_ptr<ChooseHeadView> weak = sharedSelf();
    // The account is captured now so the reply can be checked against whoever is signed in then.
    std::string accountId = currentUserId();
    SnakeAPI::userApiUpdateUserInfoWithDict(
        nlohmann::json{{"headimgurl", url}},
        [weak, spinner, url, accountId](const nlohmann::json&) {
            spinner->dismiss();
            // The avatar belongs to the account it was sent for; when another one came in
            // meanwhile, nothing changed that anyone should hear of.
            auto user = AccountManager::currentUser();
            // Example: account A sends a head, then B signs in; when the reply arrives B is left
            // unchanged, no notification goes out, and no callback runs.
            bool changed = user && user->userId() == accountId;
            if (changed) {
                user->setHeadImageUrl(url);
                NotificationUtils::sendNotification(NOTIFICATION_UPDATE_USER_KEY);
            } else {
                Log::info("choose head: the avatar was answered after its account was replaced");
            }
            // The user record is updated even after the popup is gone; only the popup's own state
            // waits for it to be alive.
            auto self = weak.lock();
            if (!self) return;
            self->m_updating = false;
            self->update();
            if (changed && self->m_chooseCallback) self->m_chooseCallback(url);
        },
        [weak, spinner](const Error& error) {
            // On failure the user record is untouched, and the error is shown over the popup.
            spinner->dismiss();
            auto self = weak.lock();
            if (!self) return;
            self->m_updating = false;
            ConfirmView::showInView(self, format("更新头像失败:%s", error.description.c_str()));
        });
}

void ChooseHeadView::dismiss(View*) {
    // Removes the popup straight away, with no animation.
    removeFromSuperview();
}

std::shared_ptr<Button> ChooseHeadView::buttonToTriggerAction() {
    // The upload flow starts from the choose button.
    return chooseHeadBtn();
}

void ChooseHeadView::avatarUpdated(const graphics::ImagePtr&, const std::string& url) {
    // The uploaded picture becomes the album head, is stored for the account, and is passed to the
    // callback.
    m_albumHeadImageUrl = url;
    std::string account = currentUserId();
    if (!account.empty()) PrefUtils::setPrefWithKey(ALBUM_IMG_URL_KEY, url, account);
    update();
    if (m_chooseCallback) m_chooseCallback(url);
}
