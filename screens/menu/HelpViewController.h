#pragma once
// The guide: three pages the player drags through. Opened from a game button it has no back
// button and ends, when the player pushes on past the last page, by starting that game.
#include <cstdint>
#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

class HelpViewController : public platform::ui::ViewController {
public:
    HelpViewController();

    void viewDidLoad() override;
    void back(platform::ui::View* sender);
    // Escape works as the back button, where the guide has one.
    bool pressBegan(platform::ui::Press press) override;
    void scrollViewDidEndDragging(platform::ui::ScrollView& scrollView, bool willDecelerate);
    // Keeps the pages one window wide when the window changes size.
    void layoutPages();

    bool enterFromStart() const { return m_enterFromStart; }
    void setEnterFromStart(bool v) { m_enterFromStart = v; }
    int64_t mode() const { return m_mode; }
    void setMode(int64_t v) { m_mode = v; }

    std::shared_ptr<platform::ui::ScrollView> scrollView() const {
        return outlet<platform::ui::ScrollView>("scrollView");
    }
    std::shared_ptr<platform::ui::Button> backBtn() const { return outlet<platform::ui::Button>("backBtn"); }

    static constexpr int kPageCount = 3;

private:
    bool m_enterFromStart = false;
    int64_t m_mode = 0;
};
