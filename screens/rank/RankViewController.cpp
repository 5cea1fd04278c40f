/*
 * Runs the rankings screen. viewDidLoad wires the segment control and the two mode buttons, sets
 * up the table and asks the server once for all four top lists. The reply stores each list in its
 * own member and reloads the table. After that, the buttons and the segment only flip
 * m_currentIsLimitMode and m_showLengthTopList, and dataArr uses those two flags to pick the list
 * that numberOfRows and cellForRow read. A failed request hides the spinner and shows the error in
 * an alert; every list stays null, so the table stays empty.
 */
#include "screens/rank/RankViewController.h"

#include "platform/foundation/JsonUtil.h"
#include "platform/ui/Resources.h"
#include "screens/kit/ConfirmView.h"
#include "screens/rank/RankTableViewCell.h"
#include "screens/skin/ClosePopupKey.h"
#include "services/api/SnakeAPI.h"

using namespace platform;
using namespace platform::ui;
namespace ju = platform::jsonutil;

namespace {
constexpr const char* kCellId = "RankTableViewCell";

// A list of the reply, or null when it is missing or not a list.
nlohmann::json listAt(const nlohmann::json& data, const char* key) {
    const auto& list = ju::member(data, key);
    return list.is_array() ? list : nlohmann::json();
}
}  // namespace

RankViewController::RankViewController() : ViewController("RankViewController") {
    setModalTransitionStyle(ModalTransitionStyle::CrossDissolve);
    registerAction("back:", [this](View* sender) { back(sender); });
}

void RankViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    // Both flags start on the length list of the time-limited mode, matching segment 0 and the
    // limit button, so the first reload shows that list.
    m_showLengthTopList = true;
    if (auto s = seg()) {
        s->addAction(ValueChanged, [this](Control* sender) { segChanged(sender); });
        s->setSelectedSegmentIndex(0);
    }
    m_currentIsLimitMode = true;
    if (auto b = limitModeBtn()) b->addAction(TouchUpInside, [this](Control* sender) { limitModePressed(sender); });
    if (auto b = infiniteModeBtn())
        b->addAction(TouchUpInside, [this](Control* sender) { infiniteModePressed(sender); });

    // The table gets the controller only as a weak data source and delegate, so the table never
    // keeps the screen alive.
    auto self = std::static_pointer_cast<RankViewController>(sharedController());
    if (auto table = tableView()) {
        table->registerLayout(kCellId, kCellId);
        table->setDataSource(std::weak_ptr<TableViewDataSource>(self));
        table->setDelegate(std::weak_ptr<TableViewDelegate>(self));
        table->setSeparatorStyle(0);
    }
    if (auto spinner = indicator()) {
        spinner->setHidden(false);
        spinner->startAnimating();
    }

    // Both callbacks hold the controller weakly: a reply that arrives after the screen was
    // dismissed and freed is dropped.
    std::weak_ptr<RankViewController> weak = self;
    SnakeAPI::topListApiTopListSuccess(
        [weak](const nlohmann::json& data) {
            auto self = weak.lock();
            if (!self) return;
            if (auto spinner = self->indicator()) spinner->setHidden(true);
            self->m_limitLengthTopList = listAt(data, "challenge_length_top_list");
            self->m_limitKillTopList = listAt(data, "challenge_kill_top_list");
            self->m_infiniteLengthTopList = listAt(data, "length_top_list");
            self->m_infiniteKillTopList = listAt(data, "kill_top_list");
            self->reload();
        },
        [weak](const Error& error) {
            auto self = weak.lock();
            if (!self) return;
            if (auto spinner = self->indicator()) spinner->setHidden(true);
            ConfirmView::showInView(self->view(), error.description);
        });
}

void RankViewController::reload() {
    if (auto table = tableView()) table->reloadData();
}

void RankViewController::showChosenList() {
    // Another list starts at its first row, not where the previous one was scrolled to.
    if (auto table = tableView()) table->setContentOffset({0, 0});
    reload();
}

void RankViewController::segChanged(View*) {
    auto s = seg();
    // Segment 0 means the length list and any other index the kill list; without a segment control
    // the length list is assumed. The column header follows: "长度" (length) or "击杀" (kills).
    bool length = !s || s->selectedSegmentIndex() == 0;
    if (auto label = rankName()) label->setText(length ? "长度" : "击杀");
    m_showLengthTopList = length;
    showChosenList();
}

void RankViewController::limitModePressed(View*) {
    m_currentIsLimitMode = true;
    if (auto b = limitModeBtn()) b->setImage(Resources::image("rank_limitmode_selected"));
    if (auto b = infiniteModeBtn()) b->setImage(Resources::image("rank_infinitemode"));
    showChosenList();
}

void RankViewController::infiniteModePressed(View*) {
    m_currentIsLimitMode = false;
    if (auto b = limitModeBtn()) b->setImage(Resources::image("rank_limitmode"));
    if (auto b = infiniteModeBtn()) b->setImage(Resources::image("rank_infinitemode_selected"));
    showChosenList();
}

void RankViewController::back(View*) {
    dismissViewController(true);
}

bool RankViewController::pressBegan(Press press) {
    return escapeClosesTopPopupOrScreen(*this, press);
}

// For example, limit mode with segment 1 gives m_limitKillTopList, and endless mode with segment 0
// gives m_infiniteLengthTopList.
const nlohmann::json& RankViewController::dataArr() const {
    if (m_currentIsLimitMode) return m_showLengthTopList ? m_limitLengthTopList : m_limitKillTopList;
    return m_showLengthTopList ? m_infiniteLengthTopList : m_infiniteKillTopList;
}

int64_t RankViewController::numberOfRows(TableView&) {
    const auto& list = dataArr();
    return list.is_array() ? int64_t(list.size()) : 0;
}

std::shared_ptr<TableViewCell> RankViewController::cellForRow(TableView& table, int64_t row) {
    auto cell = std::dynamic_pointer_cast<RankTableViewCell>(table.dequeueReusableCell(kCellId));
    // A reused cell of another type is replaced by an empty plain cell instead of being used
    // through a null pointer.
    if (!cell) return std::make_shared<TableViewCell>();
    const auto& list = dataArr();
    // For a row outside the list, setWithRankInfo is not called, so the reused cell keeps whatever
    // it showed before.
    if (list.is_array() && row >= 0 && size_t(row) < list.size()) cell->setWithRankInfo(list[size_t(row)], row);
    cell->setSelectionStyle(0);
    cell->setBackgroundColor(Color::clear());
    return cell;
}
