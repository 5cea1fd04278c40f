#pragma once
// A vertically scrolling list of rows in one section. Only the rows in view have cells;
// cells that scroll away wait in a reuse pool under their identifier. Cells come from the
// data source, usually dequeued from a layout file registered for the identifier.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ScrollView.h"

namespace platform::ui {

class TableView;

class TableViewCell : public View {
public:
    explicit TableViewCell(Rect frame = {});
    const char* className() const override { return "TableViewCell"; }

    const std::string& reuseIdentifier() const { return m_reuseIdentifier; }
    void setReuseIdentifier(std::string id) { m_reuseIdentifier = std::move(id); }
    // 0: none (no highlight when pressed); 1: a grey highlight while pressed.
    int selectionStyle() const { return m_selectionStyle; }
    void setSelectionStyle(int style) { m_selectionStyle = style; }
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted) { m_highlighted = highlighted; }
    // Called before the cell is handed out again.
    virtual void prepareForReuse() {}

    void drawContent(ViewPainter& painter) override;

private:
    std::string m_reuseIdentifier;
    int m_selectionStyle = 0;
    bool m_highlighted = false;
};

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int64_t numberOfRows(TableView& table) = 0;
    virtual std::shared_ptr<TableViewCell> cellForRow(TableView& table, int64_t row) = 0;
    // Negative: the table's rowHeight.
    virtual double heightForRow(TableView& table, int64_t row) {
        (void)table, (void)row;
        return -1;
    }
};

class TableViewDelegate {
public:
    virtual ~TableViewDelegate() = default;
    virtual void didSelectRow(TableView& table, int64_t row) { (void)table, (void)row; }
};

class TableView : public ScrollView {
public:
    explicit TableView(Rect frame = {});
    const char* className() const override { return "TableView"; }

    // Held weakly: the screen that owns the table is usually both.
    void setDataSource(std::weak_ptr<TableViewDataSource> dataSource) { m_dataSource = std::move(dataSource); }
    void setDelegate(std::weak_ptr<TableViewDelegate> delegate) { m_delegate = std::move(delegate); }

    double rowHeight() const { return m_rowHeight; }
    void setRowHeight(double height) { m_rowHeight = height > 0 ? height : 44; }
    // 0: no separator lines; 1: a thin line under every row.
    int separatorStyle() const { return m_separatorStyle; }
    void setSeparatorStyle(int style) { m_separatorStyle = style; }

    // Cells for `identifier` are loaded from the layout file `layoutName` (its first object).
    void registerLayout(const std::string& layoutName, const std::string& identifier);
    void registerFactory(const std::string& identifier, std::function<std::shared_ptr<TableViewCell>()> factory);
    // A cell from the pool, or a new one; nullptr when nothing is registered for the identifier.
    std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& identifier);

    void reloadData();
    int64_t numberOfRows() const { return int64_t(m_rowOffsets.empty() ? 0 : m_rowOffsets.size() - 1); }
    Rect rectForRow(int64_t row) const;
    // The row under a point in the table's content coordinates, or -1.
    int64_t rowAtPoint(Point p) const;
    // The cell showing `row`, or nullptr when the row is out of view.
    std::shared_ptr<TableViewCell> cellForRow(int64_t row) const;
    std::vector<std::shared_ptr<TableViewCell>> visibleCells() const;
    void scrollToRow(int64_t row, bool animated);

    void layoutSubviews() override;
    void drawContent(ViewPainter& painter) override;
    // The rows take the new width, and an offset past the new end comes back to it.
    void sizeChanged() override;
    // Three rows a notch.
    double wheelStep() const override;

protected:
    void tapEnded(const TouchPtr& touch) override;

private:
    void computeRows();
    // Brings an offset past the end of the content back to the end.
    void holdOffsetAtTheEnd();
    void recycle(int64_t row);

    std::weak_ptr<TableViewDataSource> m_dataSource;
    std::weak_ptr<TableViewDelegate> m_delegate;
    double m_rowHeight = 44;
    int m_separatorStyle = 0;
    std::vector<double> m_rowOffsets;  // row i spans [offsets[i], offsets[i+1])
    std::map<int64_t, std::shared_ptr<TableViewCell>> m_visible;
    std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>> m_pool;
    std::map<std::string, std::function<std::shared_ptr<TableViewCell>()>> m_factories;
    bool m_needsReload = true;
};

}  // namespace platform::ui
