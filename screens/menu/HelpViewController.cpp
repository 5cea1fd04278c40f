#include <nlohmann/json.hpp>

#include "screens/menu/HelpViewController.h"

#include "platform/foundation/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/LayoutLoader.h"
#include "platform/ui/Resources.h"
#include "services/prefs/PrefKeys.h"
#include "services/prefs/PrefUtils.h"

using platform::format;
using platform::ui::View;

namespace {
// The guide's scroll view: tells the guide when the window changed its size, so the pages
// stay one screen wide.
class GuideScrollView : public platform::ui::ScrollView {
public:
    const char* className() const override { return "GuideScrollView"; }
    void sizeChanged() override {
        ScrollView::sizeChanged();
        if (onSizeChanged) onSizeChanged();
    }
    std::function<void()> onSizeChanged;
};
const bool kRegistered = platform::ui::registerLayoutClass<GuideScrollView>("GuideScrollView");

constexpr int kFirstPageTag = 100;
constexpr int kEndWordsTag = 200;
constexpr int kBoostWordsTag = 201;

// Words drawn on a clear picture of a page's size, laid over the page with `tag`.
void addPageWords(platform::ui::ScrollView& scroll, int pageTag, int tag, const char* picture) {
    auto page = scroll.viewWithTag(pageTag);
    if (!page) return;
    auto words = platform::ui::make<platform::ui::ImageView>();
    words->setImage(platform::ui::Resources::image(picture));
    words->setClipsToBounds(true);
    words->setContentMode(platform::ui::ContentMode::AspectFill);
    words->setUserInteractionEnabled(false);
    words->setTag(tag);
    page->addSubview(words);
}
}  // namespace

HelpViewController::HelpViewController() : ViewController("HelpViewController") {
    (void)kRegistered;
}

void HelpViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    // Seen from the moment it opens.
    PrefUtils::setPrefWithKey(HELP_HAVE_SEEN_KEY, true);

    auto scroll = scrollView();
    if (scroll) {
        scroll->setPagingEnabled(true);
        scroll->setShowsHorizontalScrollIndicator(false);
        scroll->setBounces(false);
        std::weak_ptr<HelpViewController> weak = std::static_pointer_cast<HelpViewController>(sharedController());
        scroll->onEndDragging = [weak](platform::ui::ScrollView& s, bool decelerate) {
            if (auto self = weak.lock()) self->scrollViewDidEndDragging(s, decelerate);
        };
        for (int i = 0; i < kPageCount; ++i) {
            auto page = platform::ui::make<platform::ui::ImageView>();
            page->setImage(platform::ui::Resources::image(format("guide_%d", i + 1)));
            page->setClipsToBounds(true);
            page->setContentMode(platform::ui::ContentMode::AspectFill);
            page->setTag(kFirstPageTag + i);
            scroll->addSubview(page);
        }
        // The boost button is in the corner away from the steering ring, which is on the side
        // of the hand the player chose in the settings (the left one unless told otherwise).
        const bool leftHand = PrefUtils::booleanPrefForKey(USE_LEFT_HAND, true);
        addPageWords(*scroll, kFirstPageTag + 1, kBoostWordsTag, leftHand ? kBoostWordsAtRight : kBoostWordsAtLeft);
        // What the last page says about leaving depends on what follows it: the game when a
        // game button opened the guide, else the menu by the back button. The words are a
        // clear picture of the page's size laid over it, so they keep their place on it.
        addPageWords(*scroll, kFirstPageTag + kPageCount - 1, kEndWordsTag,
                     m_enterFromStart ? kEndWordsToGame : kEndWordsToMenu);
        if (auto guide = std::dynamic_pointer_cast<GuideScrollView>(scroll)) {
            guide->onSizeChanged = [weak] {
                if (auto self = weak.lock()) self->layoutPages();
            };
        }
        layoutPages();
    }
    if (auto back = backBtn()) {
        if (m_enterFromStart) back->setHidden(true);
        std::weak_ptr<HelpViewController> weak = std::static_pointer_cast<HelpViewController>(sharedController());
        back->addAction(platform::ui::TouchUpInside, [weak](platform::ui::Control* sender) {
            if (auto self = weak.lock()) self->back(sender);
        });
    }
}

void HelpViewController::layoutPages() {
    auto scroll = scrollView();
    if (!scroll) return;
    // A page is the screen's size, which the scroll view fills; measuring pages by the scroll
    // view's own frame keeps them in step with the last-page check, which divides by it.
    platform::Size screen = scroll->frame().size;
    if (screen.width <= 0 || screen.height <= 0) screen = platform::ui::Screen::landscapeSize();
    double pageWidth = screen.width;
    // Keep the page the player is on (the offset is still in the old page width here).
    double oldWidth = scroll->contentSize().width / kPageCount;
    if (oldWidth <= 0) oldWidth = pageWidth;
    int page = static_cast<int>(scroll->contentOffset().x / oldWidth + 0.5);
    scroll->setContentSize({kPageCount * pageWidth, screen.height});
    for (int i = 0; i < kPageCount; ++i) {
        if (auto p = scroll->viewWithTag(kFirstPageTag + i))
            p->setFrame({{i * pageWidth, 0}, {pageWidth, screen.height}});
    }
    for (int tag : {kBoostWordsTag, kEndWordsTag})
        if (auto words = scroll->viewWithTag(tag)) words->setFrame({{0, 0}, {pageWidth, screen.height}});
    scroll->setContentOffset({page * pageWidth, 0});
}

std::shared_ptr<platform::ui::ImageView> HelpViewController::endWords() const {
    auto scroll = scrollView();
    return scroll ? std::dynamic_pointer_cast<platform::ui::ImageView>(scroll->viewWithTag(kEndWordsTag)) : nullptr;
}

std::shared_ptr<platform::ui::ImageView> HelpViewController::boostWords() const {
    auto scroll = scrollView();
    return scroll ? std::dynamic_pointer_cast<platform::ui::ImageView>(scroll->viewWithTag(kBoostWordsTag)) : nullptr;
}

void HelpViewController::back(View*) {
    dismissViewController(true);
}

bool HelpViewController::pressBegan(platform::ui::Press press) {
    auto button = backBtn();
    if (press != platform::ui::Press::Escape || !button || button->isHidden()) return false;
    back(button.get());
    return true;
}

void HelpViewController::scrollViewDidEndDragging(platform::ui::ScrollView& scroll, bool) {
    double width = scroll.frame().size.width;
    if (width <= 0) return;
    auto page = static_cast<int64_t>(scroll.contentOffset().x / width);
    if (page != kPageCount - 1) return;
    if (!m_enterFromStart) return;
    m_enterFromStart = false;
    // The opener presents the game once the guide is gone; the guide may go with its caller.
    GameStarter start = m_startGame;
    dismissViewController(false);
    if (start) start(m_mode);
}
