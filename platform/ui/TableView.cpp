/*
 * Shows a vertically scrolling list by storing the running bottom edge of every row, and creates
 * cells only for rows inside the visible span. reloadData hands the visible cells to
 * per-identifier pools and marks a reload. layoutSubviews then recomputes the row offsets from the
 * data source, recycles cells that left the span and asks the data source for the newly shown
 * rows. Those calls usually go through dequeueReusableCell, which takes a pooled cell or builds
 * one with a registered factory. Taps are turned into rows and passed to the delegate.
 */
#include "platform/ui/TableView.h"

#include <algorithm>

#include "platform/foundation/Log.h"
#include "platform/ui/Control.h"
#include "platform/ui/LayoutLoader.h"
#include "platform/ui/ViewPainter.h"

namespace platform::ui {

TableViewCell::TableViewCell(Rect frame) : View(frame) {}

void TableViewCell::drawContent(ViewPainter& painter) {
    // The grey press highlight shows only when the selection style is not zero.
    if (m_highlighted && m_selectionStyle != 0) painter.fillRect(Rect{{0, 0}, frame().size}, Color{0, 0, 0, 0.15f});
}

TableView::TableView(Rect frame) : ScrollView(frame) {}

void TableView::registerLayout(const std::string& layoutName, const std::string& identifier) {
    // The layout is loaded afresh on every call; registering an identifier again replaces its
    // factory.
    m_factories[identifier] = [layoutName]() -> std::shared_ptr<TableViewCell> {
        std::string error;
        ViewPtr root = LayoutLoader::load(layoutName, nullptr, &error);
        // A root that is not a cell yields nullptr after logging, so dequeueReusableCell returns
        // nullptr for it too.
        auto cell = std::dynamic_pointer_cast<TableViewCell>(root);
        if (!cell) Log::error(format("ui: layout %s has no cell first: %s", layoutName.c_str(), error.c_str()));
        return cell;
    };
}

void TableView::registerFactory(const std::string& identifier,
                                std::function<std::shared_ptr<TableViewCell>()> factory) {
    m_factories[identifier] = std::move(factory);
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& identifier) {
    auto& pool = m_pool[identifier];
    if (!pool.empty()) {
        auto cell = pool.back();
        pool.pop_back();
        // A pooled cell comes back unhighlighted before its own prepareForReuse runs.
        cell->setHighlighted(false);
        cell->prepareForReuse();
        return cell;
    }
    auto it = m_factories.find(identifier);
    if (it == m_factories.end()) return nullptr;
    auto cell = it->second();
    // The identifier is stamped on new cells so recycle later files them under the same pool.
    if (cell) cell->setReuseIdentifier(identifier);
    return cell;
}

void TableView::computeRows() {
    // Offsets start with the top edge 0; with heights 44, -1 and 60 and rowHeight 44 they become
    // [0, 44, 88, 148], which is three rows.
    m_rowOffsets.assign(1, 0.0);
    auto source = m_dataSource.lock();
    // A missing data source or a negative count gives zero rows.
    int64_t rows = source ? std::max<int64_t>(0, source->numberOfRows(*this)) : 0;
    m_rowOffsets.reserve(size_t(rows) + 1);
    double y = 0;
    for (int64_t i = 0; i < rows; ++i) {
        double h = source->heightForRow(*this, i);
        y += h >= 0 ? h : m_rowHeight;
        m_rowOffsets.push_back(y);
    }
    setContentSize({frame().size.width, y});
    // A list that got shorter than where it was scrolled to comes back to its end.
    holdOffsetAtTheEnd();
}

void TableView::holdOffsetAtTheEnd() {
    Point offset = contentOffset();
    Point held = clampedOffset(offset);
    // Only an offset below the new maximum is pulled up, and without animation so the change is
    // immediate; x stays as it was.
    if (held.y < offset.y) View::performWithoutAnimation([&] { setBoundsOrigin({offset.x, held.y}); });
}

double TableView::wheelStep() const {
    const int64_t rows = numberOfRows();
    // Uses the average row height when there are rows with content: 5 rows in 300 points give 60,
    // so one notch scrolls 180.
    const double row = rows > 0 && contentSize().height > 0 ? contentSize().height / double(rows) : rowHeight();
    return 3 * row;
}

void TableView::sizeChanged() {
    ScrollView::sizeChanged();
    // A table made taller than where it was scrolled to (a larger window) would otherwise keep
    // its first rows out of view with nothing left to scroll.
    setContentSize({frame().size.width, m_rowOffsets.empty() ? 0.0 : m_rowOffsets.back()});
    holdOffsetAtTheEnd();
}

void TableView::reloadData() {
    // Every shown cell moves to the pool under its reuse identifier before the map is cleared.
    for (auto& [row, cell] : m_visible) {
        cell->removeFromSuperview();
        m_pool[cell->reuseIdentifier()].push_back(cell);
    }
    m_visible.clear();
    // The offsets are recomputed in the layout pass below, which runs at once rather than on a
    // later frame.
    m_needsReload = true;
    setNeedsLayout();
    layoutIfNeeded();
}

Rect TableView::rectForRow(int64_t row) const {
    // Any row outside 0 to numberOfRows - 1 gives an empty Rect.
    if (row < 0 || row >= numberOfRows()) return {};
    return Rect{{0, m_rowOffsets[size_t(row)]},
                {frame().size.width, m_rowOffsets[size_t(row) + 1] - m_rowOffsets[size_t(row)]}};
}

int64_t TableView::rowAtPoint(Point p) const {
    if (p.y < 0 || m_rowOffsets.size() < 2 || p.y >= m_rowOffsets.back()) return -1;
    // The first offset above y is the row's bottom edge: with [0, 44, 88, 148], y 50 or y 44 finds
    // 88 at index 2, so row 1; a point exactly on an edge belongs to the row below it.
    auto it = std::upper_bound(m_rowOffsets.begin(), m_rowOffsets.end(), p.y);
    return int64_t(it - m_rowOffsets.begin()) - 1;
}

std::shared_ptr<TableViewCell> TableView::cellForRow(int64_t row) const {
    auto it = m_visible.find(row);
    return it == m_visible.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() const {
    std::vector<std::shared_ptr<TableViewCell>> cells;
    for (auto& [row, cell] : m_visible) cells.push_back(cell);
    return cells;
}

void TableView::recycle(int64_t row) {
    auto it = m_visible.find(row);
    if (it == m_visible.end()) return;
    it->second->removeFromSuperview();
    m_pool[it->second->reuseIdentifier()].push_back(it->second);
    m_visible.erase(it);
}

void TableView::layoutSubviews() {
    if (m_needsReload) {
        m_needsReload = false;
        computeRows();
    }
    ScrollView::layoutSubviews();
    // Rows between the shown offset and the target offset, so a moving list never shows gaps.
    double top = std::min(contentOffset().y, presentationBoundsOrigin().y);
    double bottom = std::max(contentOffset().y, presentationBoundsOrigin().y) + frame().size.height;
    int64_t first = -1, last = -2;
    if (numberOfRows() > 0) {
        // Row i spans [offsets[i], offsets[i + 1]): the first row ending below `top` ...
        auto begin = std::upper_bound(m_rowOffsets.begin() + 1, m_rowOffsets.end(), top);
        // ... to the last row starting above `bottom`.
        auto end = std::lower_bound(m_rowOffsets.begin(), m_rowOffsets.end() - 1, bottom);
        // With offsets [0, 44, 88, 148], top 50 and bottom 150, begin stops at 88 and end at the
        // last offset, giving rows 1 to 2.
        first = int64_t(begin - m_rowOffsets.begin()) - 1;
        last = int64_t(end - m_rowOffsets.begin()) - 1;
        // An empty span becomes -1 to -2, so the loop below creates nothing and every visible cell
        // counts as gone.
        if (first >= numberOfRows() || last < first) first = -1, last = -2;
    }
    std::vector<int64_t> gone;
    for (auto& [row, cell] : m_visible)
        if (row < first || row > last) gone.push_back(row);
    // Rows leave the map only after the loop over it ends. Their cells reach the pool before the
    // data source is asked for new ones, so those can be reused.
    for (int64_t row : gone) recycle(row);
    auto source = m_dataSource.lock();
    // Without a data source, off-screen cells are still recycled but no new ones appear.
    if (!source) return;
    for (int64_t row = first; row >= 0 && row <= last; ++row) {
        if (m_visible.count(row)) {
            // Cells already shown get their frame again, which picks up a new width or row height.
            m_visible[row]->setFrame(rectForRow(row));
            continue;
        }
        auto cell = source->cellForRow(*this, row);
        // A row whose data source gives no cell stays empty and is asked again on the next layout.
        if (!cell) continue;
        cell->setFrame(rectForRow(row));
        addSubview(cell);
        m_visible[row] = cell;
    }
}

void TableView::drawContent(ViewPainter& painter) {
    if (m_separatorStyle == 0) return;
    for (auto& [row, cell] : m_visible) {
        Rect r = rectForRow(row);
        // Separators start 15 points in and sit half a point above each row's bottom edge; only
        // rows that have a cell get one.
        painter.drawLine({15, r.maxY() - 0.5}, {r.maxX(), r.maxY() - 0.5}, 0.5, Color::rgb(200, 199, 204));
    }
}

void TableView::tapEnded(const TouchPtr& touch) {
    // A tap on a control inside a cell belongs to the control.
    for (auto v = touch->view.lock(); v && v.get() != this; v = v->superview())
        if (dynamic_cast<Control*>(v.get())) return;
    int64_t row = rowAtPoint(touch->locationInView(this));
    // A tap below the last row, or above the first, finds no row and is ignored.
    if (row < 0) return;
    if (auto delegate = m_delegate.lock()) delegate->didSelectRow(*this, row);
}

void TableView::scrollToRow(int64_t row, bool animated) {
    Rect r = rectForRow(row);
    // The row's top is clamped, so a row near the end scrolls only as far as the content allows.
    setContentOffset(clampedOffset({0, r.minY()}), animated);
}

}  // namespace platform::ui
