#pragma once
// The guide: three pages the player drags through. Opened from a game button it has no back
// button and ends, when the player pushes on past the last page, by starting that game; its
// last page says so. Opened from the rules button it stays until its back button, and its last
// page says that instead. The second page names the corner of the boost button, which follows
// the hand the player steers with.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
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
    // How the game of a mode is started once the guide has closed itself for it (the guide
    // opened from a game button); the opener gives it.
    using GameStarter = std::function<void(int64_t mode)>;
    void setStartGame(GameStarter start) { m_startGame = std::move(start); }

    std::shared_ptr<platform::ui::ScrollView> scrollView() const {
        return outlet<platform::ui::ScrollView>("scrollView");
    }
    std::shared_ptr<platform::ui::Button> backBtn() const { return outlet<platform::ui::Button>("backBtn"); }
    // The words over the last page about how the guide is left.
    std::shared_ptr<platform::ui::ImageView> endWords() const;
    // The words over the second page that name the boost button's corner.
    std::shared_ptr<platform::ui::ImageView> boostWords() const;

    static constexpr int kPageCount = 3;
    // Pictures of those words: swiping on starts the game, or the back button returns to the menu.
    static constexpr const char* kEndWordsToGame = "guide_end_start";
    static constexpr const char* kEndWordsToMenu = "guide_end_back";
    // Pictures of the boost button's corner: bottom right for a player who steers with the left
    // hand, bottom left for one who steers with the right.
    static constexpr const char* kBoostWordsAtRight = "guide_boost_at_right";
    static constexpr const char* kBoostWordsAtLeft = "guide_boost_at_left";

private:
    bool m_enterFromStart = false;
    int64_t m_mode = 0;
    GameStarter m_startGame;
};
