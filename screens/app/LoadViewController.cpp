/*
 * Drives the loading screen through three steps in order: the configuration, every skin picture,
 * then the account, after which the menu is presented. Callbacks hold a weak pointer and check the
 * waiting and error flags, so late or repeated replies, and replies after a re-login, do not run a
 * step twice. The bar moves through fixed bounds 0.1, 0.2, 0.8 and 1.0, and any failure shows an
 * alert whose button saves preferences and quits. A re-login notification can arrive mid-load and
 * takes over whichever step was waiting.
 */
#include "screens/app/LoadViewController.h"

#include <chrono>

#include <nlohmann/json.hpp>

#include "platform/foundation/Log.h"
#include "platform/foundation/Preferences.h"
#include "platform/ui/Application.h"
#include "screens/kit/ConfirmView.h"
#include "screens/kit/ProgressView.h"
#include "screens/menu/StartViewController.h"
#include "services/account/AccountManager.h"
#include "services/api/SnakeAPI.h"
#include "services/cache/ImageDownloader.h"
#include "services/config/ConfigHelper.h"
#include "services/util/NotificationNames.h"
#include "services/util/NotificationUtils.h"

using platform::format;
using platform::Log;
using TexturePtr = platform::sprite::TexturePtr;

namespace {
// The step bounds are single-precision values, widened.
const double kConfiguredProgress = double(0.2f);
// Widening keeps the float rounding, so these are not exactly 0.2, 0.8 and 0.1;
// statusTextForProgress compares against the same values, so passing one of them selects the next
// step's text.
const double kAccountProgress = double(0.8f);
const double kConnectingProgress = double(0.1f);

// What one downloaded image is for: every place of a skin that shows it.
struct ImageUse {
    // Assignments are grouped by URL so each distinct URL of a skin is downloaded once, even when,
    // say, a body picture is also its food picture.
    std::string url;
    std::vector<std::function<void(const TexturePtr&)>> assignments;
};

// Linear search by URL keeping first-seen order: a repeated URL adds its assignment to the
// existing entry, so a head and food sharing one URL give one entry with two assignments.
void addUse(std::vector<ImageUse>& uses, const std::string& url, std::function<void(const TexturePtr&)> assign) {
    for (auto& use : uses) {
        if (use.url == url) {
            use.assignments.push_back(std::move(assign));
            return;
        }
    }
    uses.push_back({url, {std::move(assign)}});
}
}  // namespace

std::weak_ptr<LoadViewController> LoadViewController::weakSelf() {
    // Callbacks lock this and do nothing once the screen is gone.
    return std::static_pointer_cast<LoadViewController>(sharedController());
}

void LoadViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    if (auto bar = progressView()) {
        bar->setCornerRadius(3);
        bar->setClipsToBounds(true);
    }
    // Registered in viewDidLoad, so the observer is added once per loaded view rather than on each
    // appearance.
    setupNotification();
}

void LoadViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // The timing and the whole chain start again each time the screen appears.
    m_loadStart = std::chrono::steady_clock::now();
    loadConfig();
    startProgress();
}

void LoadViewController::setupNotification() {
    auto weak = weakSelf();
    m_reloginToken = platform::NotificationCenter::defaultCenter().addObserver(
        NOTIFICATION_RELOGIN_KEY, [weak](const platform::Notification&) {
            // The observer holds a weak pointer, so a notification after the controller is gone
            // does nothing.
            if (auto self = weak.lock()) self->relogin();
        });
}

void LoadViewController::startProgress() {
    // Progress 0 selects the first status text, while the bar itself starts at 0.1.
    if (auto label = statusLabel()) label->setText(statusTextForProgress(0));
    if (auto bar = progressView()) bar->setProgress(kConnectingProgress, true);
}

std::string LoadViewController::statusTextForProgress(double progress) {
    if (progress < kConfiguredProgress) return "正在连接服务器...";
    if (progress < kAccountProgress) return "正在获取游戏配置...";
    if (progress < 1.0) return "正在连接登录...";
    // At 1.0 or above the text is empty; setProgress does not set it then, so the last step's text
    // stays.
    return {};
}

void LoadViewController::setProgress(double progress) {
    // After an error the bar and text stay where they were, under the alert.
    if (m_errorOccured) return;
    if (progress < 1.0) {
        if (auto label = statusLabel()) label->setText(statusTextForProgress(progress));
    }
    if (auto bar = progressView()) bar->setProgress(static_cast<float>(progress), true);
}

void LoadViewController::loadConfig() {
    auto weak = weakSelf();
    // Set before the request, so the reply and a re-login can both tell that this step is pending.
    m_waitingForConfig = true;
    SnakeAPI::configApiConfigIOSSuccess(
        [weak](const nlohmann::json& data) {
            auto self = weak.lock();
            // A re-login may have asked again while this reply was on its way: one goes on.
            if (!self || !self->m_waitingForConfig) return;
            self->m_waitingForConfig = false;
            ConfigHelper::setConfigWithDict(data);
            // The downloads are started before the bar moves to 0.2.
            self->loadSkins();
            self->setProgress(kConfiguredProgress);
        },
        [weak](const platform::Error& error) {
            auto self = weak.lock();
            if (!self || !self->m_waitingForConfig) return;
            self->m_waitingForConfig = false;
            self->showError(error);
        });
}

void LoadViewController::loadSkins() {
    // A skin without a head or a food picture cannot be drawn: the game would show holes.
    for (const auto& skin : ConfigHelper::skinArr()) {
        // Every skin is checked before any download starts, so one bad skin stops the load with no
        // picture requested; when both are missing the log names the head.
        if (skin->snakeHeadImageUrl().empty() || skin->snakeFoodImageUrl().empty()) {
            Log::error(format("load: skin %lld has no %s image", static_cast<long long>(skin->skinId()),
                              skin->snakeHeadImageUrl().empty() ? "head" : "food"));
            showError(platform::Error{"coiltrek", 1002, "skin without a head or food image"});
            return;
        }
    }
    // The group's notify runs once every entered download has left; a failed download returns
    // without leaving, so the account step does not follow an error.
    auto group = platform::DispatchGroup::create();
    for (const auto& skin : ConfigHelper::skinArr()) loadSkinItem(skin, group);
    auto weak = weakSelf();
    group->notify([weak] {
        auto self = weak.lock();
        if (!self) return;
        self->loadUser();
        self->setProgress(kAccountProgress);
    });
}

void LoadViewController::loadSkinItem(const SkinItemPtr& skin, const std::shared_ptr<platform::DispatchGroup>& group) {
    std::vector<ImageUse> uses;
    std::weak_ptr<SkinItem> weakSkin = skin;
    addUse(uses, skin->snakeHeadImageUrl(), [weakSkin](const TexturePtr& t) {
        if (auto s = weakSkin.lock()) s->setHeadTexture(t);
    });

    const auto& bodyUrls = skin->snakeBodyImageUrls();
    // Slots are sized up front so each callback can fill its own index in whatever order the
    // pictures arrive.
    skin->setBodyTextures(std::vector<TexturePtr>(bodyUrls.size()));
    const auto& wreckUrls = skin->snakeWreckImageUrls();
    // With no wreck URLs the wreck slots mirror the body slots and are filled by the body
    // callbacks.
    bool wreckFromBody = wreckUrls.empty();
    skin->setWreckTextures(std::vector<TexturePtr>(wreckFromBody ? bodyUrls.size() : wreckUrls.size()));
    for (size_t i = 0; i < bodyUrls.size(); ++i) {
        addUse(uses, bodyUrls[i], [weakSkin, i, wreckFromBody](const TexturePtr& t) {
            auto s = weakSkin.lock();
            if (!s) return;
            auto bodies = s->bodyTextures();
            if (i < bodies.size()) bodies[i] = t;
            s->setBodyTextures(std::move(bodies));
            // Each body picture sets the body size, so the last one to arrive decides it.
            s->setBodyTextureSize(t->size());
            if (wreckFromBody) {
                auto wrecks = s->wreckTextures();
                if (i < wrecks.size()) wrecks[i] = t;
                s->setWreckTextures(std::move(wrecks));
            }
        });
    }
    if (!skin->snakeTailImageUrl().empty()) {
        addUse(uses, skin->snakeTailImageUrl(), [weakSkin](const TexturePtr& t) {
            if (auto s = weakSkin.lock()) s->setTailTexture(t);
        });
    }
    for (size_t i = 0; i < wreckUrls.size(); ++i) {
        addUse(uses, wreckUrls[i], [weakSkin, i](const TexturePtr& t) {
            auto s = weakSkin.lock();
            if (!s) return;
            auto wrecks = s->wreckTextures();
            if (i < wrecks.size()) wrecks[i] = t;
            s->setWreckTextures(std::move(wrecks));
        });
    }
    addUse(uses, skin->snakeFoodImageUrl(), [weakSkin](const TexturePtr& t) {
        if (auto s = weakSkin.lock()) s->setFoodTexture(t);
    });

    auto weak = weakSelf();
    for (auto& use : uses) {
        group->enter();
        ++m_downloadsStarted;
        // Moved into a shared_ptr so the download callback owns the assignments after uses goes
        // out of scope.
        auto assignments = std::make_shared<std::vector<std::function<void(const TexturePtr&)>>>(
            std::move(use.assignments));
        std::string url = use.url;
        ImageDownloader::sharedDownloader()->downloadImageIfNeed(
            url, [weak, group, url, assignments](const std::optional<std::string>&,
                                                 platform::graphics::ImagePtr image,
                                                 const std::optional<platform::Error>& error) {
                auto self = weak.lock();
                // Once any error is shown, later replies are dropped: neither assigned nor
                // counted.
                if (!self || self->m_errorOccured) return;
                if (error || !image) {
                    Log::error(format("load url error-->%s", url.c_str()));
                    self->showError(error.value_or(platform::Error{ImageDownloader::kErrorDomain,
                                                                   ImageDownloader::kErrorNoImage, "no image"}));
                    return;
                }
                auto texture = std::make_shared<const platform::sprite::Texture>(image, url);
                for (const auto& assign : *assignments) assign(texture);
                group->leave();
                ++self->m_downloadsFinished;
                // Downloads fill the band from 0.2 to 0.8: e.g. 3 of 4 finished gives 3 × 0.6 / 4
                // + 0.2 = 0.65.
                float share = float(self->m_downloadsFinished) * 0.6f;
                share = share / float(self->m_downloadsStarted);
                self->setProgress(double(share + 0.2f));
            });
    }
}

bool LoadViewController::installUser(const nlohmann::json& data, bool isLogin) {
    // A refused reply shows the quit alert, and the caller stops.
    if (AccountManager::setUserWithDict(data, isLogin)) return true;
    Log::error("load: the server's account reply was refused");
    showError(platform::Error{"coiltrek", 1002, "account reply refused"});
    return false;
}

void LoadViewController::loadUser() {
    auto weak = weakSelf();
    m_waitingForAccount = true;
    // success(false) refreshes a stored account, success(true) installs a login; either ignores a
    // reply once the step is no longer waiting.
    auto success = [weak](bool isLogin) {
        return [weak, isLogin](const nlohmann::json& data) {
            auto self = weak.lock();
            if (!self || !self->m_waitingForAccount) return;
            self->m_waitingForAccount = false;
            if (self->installUser(data, isLogin)) self->loadFinish();
        };
    };
    auto failure = [weak](const platform::Error& error) {
        auto self = weak.lock();
        if (!self) return;
        self->m_waitingForAccount = false;
        self->showError(error);
    };
    // The account an earlier launch stored is refreshed; without one a new visitor logs in.
    if (AccountManager::currentUserId() && AccountManager::currentUserSid())
        SnakeAPI::userApiGetUserInfoSuccess(success(false), failure);
    else
        SnakeAPI::loginApiVisitorLoginSuccess(success(true), failure);
}

void LoadViewController::loadFinish() {
    if (m_finishing) return;  // the menu is presented once
    m_finishing = true;
    // Cleared so the final setProgress below moves the bar; reaching here means an account was
    // installed.
    m_errorOccured = false;
    // How long the loading itself took (the fixed hand-over delays follow).
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_loadStart).count();
    Log::info(format("load: configuration, %lld pictures and the account in %.0f ms",
                     static_cast<long long>(m_downloadsFinished), ms));
    auto weak = weakSelf();
    // The menu comes after two delays: kFinishDelay here, then kPresentDelay in enterStart.
    platform::RunLoop::main().schedule(kFinishDelay, [weak] {
        if (auto self = weak.lock()) self->enterStart();
    });
    setProgress(1.0);
}

void LoadViewController::enterStart() {
    if (auto bar = progressView()) bar->setProgress(1.0, true);
    auto weak = weakSelf();
    platform::RunLoop::main().schedule(kPresentDelay, [weak] {
        auto self = weak.lock();
        // Guards against presenting a second menu if enterStart runs twice.
        if (!self || self->m_menuPresented) return;
        self->m_menuPresented = true;
        auto menu = std::make_shared<StartViewController>();
        menu->setModalTransitionStyle(platform::ui::ModalTransitionStyle::CrossDissolve);
        self->presentViewController(menu, true);
    });
}

void LoadViewController::showError(const platform::Error&) {
    m_errorOccured = true;
    // The error itself is not shown: every failure gives the same network error text, and the only
    // button quits with status 0.
    ConfirmView::showInView(view(), kNetworkErrorText, ConfirmViewTypeOk, [](bool) {
        // Preferences written without the immediate save must not be lost with the process.
        platform::Preferences::standard().synchronize();
        platform::ui::Application::shared().quit(0);
    });
}

void LoadViewController::relogin() {
    auto weak = weakSelf();
    // A new visitor login whose reply is installed as a login, replacing the current account.
    SnakeAPI::loginApiVisitorLoginSuccess(
        [weak](const nlohmann::json& data) {
            auto self = weak.lock();
            if (!self) return;
            if (!self->installUser(data, true)) return;
            // Spinners of requests answered with 401 would never be dismissed by their owners.
            ProgressView::dismissAll();
            // A menu is presented only after loading finished; before that, the branch below
            // resumes the load.
            auto menu = std::dynamic_pointer_cast<StartViewController>(self->presentedViewController());
            if (!menu) {
                // A 401 leaves the request it answered without a reply. On the account step the
                // new visitor is the account, and the loading ends. On the configuration the
                // loading asks again, as the new visitor: the menu needs the configuration and
                // the textures made from it; once, so that a server refusing every visitor
                // ends in the quit alert instead of a loop. The image step sends nothing to
                // the game server and goes on by itself.
                if (self->m_waitingForAccount) {
                    self->m_waitingForAccount = false;
                    self->loadFinish();
                } else if (self->m_waitingForConfig && !self->m_errorOccured) {
                    if (self->m_configAskedAgain) {
                        self->m_waitingForConfig = false;
                        self->showError(platform::Error{"coiltrek", 401, "configuration refused again"});
                    } else {
                        self->m_configAskedAgain = true;
                        self->loadConfig();
                    }
                }
                return;
            }
            // Tells listening screens that the account changed.
            NotificationUtils::sendNotification(NOTIFICATION_UPDATE_USER_KEY);
            // Close only what the menu presents: dismissing a screen that presents nothing
            // would close that screen itself.
            if (menu->presentedViewController()) menu->dismissViewController(false);
            // The notice goes over the menu, which is now the top screen.
            ConfirmView::showInView(menu->view(), kReloginText);
        },
        [weak](const platform::Error& error) {
            if (auto self = weak.lock()) self->showError(error);
        });
}
