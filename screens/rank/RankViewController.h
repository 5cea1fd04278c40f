#pragma once
// The rankings: the server's four top lists (by length and by kills, for the time-limited and
// the endless mode), fetched once when the screen loads; the mode buttons and the two-segment
// control only choose which one the table shows.
#include <cstdint>
#include <memory>

#include <nlohmann/json.hpp>

#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class RankViewController : public platform::ui::ViewController,
                           public platform::ui::TableViewDataSource,
                           public platform::ui::TableViewDelegate {
public:
    // Made fresh by the menu each time; presented with the cross-dissolve.
    RankViewController();

    void viewDidLoad() override;

    void segChanged(platform::ui::View* sender);
    void limitModePressed(platform::ui::View* sender);
    void infiniteModePressed(platform::ui::View* sender);
    void back(platform::ui::View* sender);
    // Escape closes the alert on top, else the screen.
    bool pressBegan(platform::ui::Press press) override;

    // The list the table shows now (null before the reply or when the reply lacked it).
    const nlohmann::json& dataArr() const;

    int64_t numberOfRows(platform::ui::TableView& table) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRow(platform::ui::TableView& table, int64_t row) override;

    bool showLengthTopList() const { return m_showLengthTopList; }
    bool currentIsLimitMode() const { return m_currentIsLimitMode; }
    const nlohmann::json& limitLengthTopList() const { return m_limitLengthTopList; }
    const nlohmann::json& limitKillTopList() const { return m_limitKillTopList; }
    const nlohmann::json& infiniteLengthTopList() const { return m_infiniteLengthTopList; }
    const nlohmann::json& infiniteKillTopList() const { return m_infiniteKillTopList; }

    std::shared_ptr<platform::ui::Button> limitModeBtn() const { return outlet<platform::ui::Button>("limitModeBtn"); }
    std::shared_ptr<platform::ui::Button> infiniteModeBtn() const {
        return outlet<platform::ui::Button>("infiniteModeBtn");
    }
    std::shared_ptr<platform::ui::SegmentedControl> seg() const {
        return outlet<platform::ui::SegmentedControl>("seg");
    }
    std::shared_ptr<platform::ui::Label> rankName() const { return outlet<platform::ui::Label>("rankName"); }
    std::shared_ptr<platform::ui::TableView> tableView() const { return outlet<platform::ui::TableView>("tableView"); }
    std::shared_ptr<platform::ui::ActivityIndicator> indicator() const {
        return outlet<platform::ui::ActivityIndicator>("indicator");
    }

private:
    void reload();
    void showChosenList();

    nlohmann::json m_limitLengthTopList;
    nlohmann::json m_limitKillTopList;
    nlohmann::json m_infiniteLengthTopList;
    nlohmann::json m_infiniteKillTopList;
    bool m_showLengthTopList = true;
    bool m_currentIsLimitMode = true;
};
