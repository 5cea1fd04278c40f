#pragma once
// The game's spatial index: the 4096 × 4096 world cut into 128 × 128 cells of 32 units.
// Each cell lists the food and wreck items and, in five phase buckets, the snake trail
// points that lie in it. It also holds the table of live snakes and the count of items,
// and runs the per-head check (border, contact, eating, computer steering).
#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "game/world/SnakeNode.h"
#include "platform/foundation/Geometry.h"

class Snake;
class NodeSprite;

class GameMapManager {
public:
    static constexpr int64_t kColumns = 128;
    static constexpr int64_t kCellCount = kColumns * kColumns;
    static constexpr double kWorldSize = 4096;

    // A trail point as a cell files it, with its snake's id beside it so that a scan can
    // pass over a snake's own points without reading them. Ids never change while a point
    // is registered.
    struct PointEntry {
        SnakeNodePtr node;
        int64_t snakeId = 0;
        const SnakeNode* operator->() const { return node.get(); }
        bool operator==(const SnakeNodePtr& q) const { return node == q; }
    };
    using PointCell = std::array<std::vector<PointEntry>, 5>;
    using ItemCell = std::vector<std::shared_ptr<NodeSprite>>;

    // The one instance of the process, made and set up on the first call.
    static GameMapManager& sharedManager();

    void setup();
    // Cells reached by the rectangle grown by padding on every side, columns outer and rows
    // inner, far edges included. Non-finite edges list nothing.
    std::vector<int64_t> indexesForRect(platform::Rect rect, double padding) const;

    void addNodeSprite(const std::shared_ptr<NodeSprite>& item);
    void removeNodeSprite(const std::shared_ptr<NodeSprite>& item);
    void addSnakeNode(const SnakeNodePtr& point);
    void removeSnakeNode(const SnakeNodePtr& point);
    // YES when no trail point has been registered, since the last clear, in any cell
    // within 100 units of the point.
    bool safeForHeadPos(platform::Point p) const;
    void addSnake(const std::shared_ptr<Snake>& snake);
    void removeSnake(const std::shared_ptr<Snake>& snake);
    void clear();
    // Border, contact, eating and computer steering for one head point.
    void checkCollisionAndPerformAIWithSnakeNode(const SnakeNodePtr& headPoint);

    // Read access for the game and its tests.
    int64_t foodCount() const { return m_foodCount; }
    std::shared_ptr<Snake> snakeWithId(int64_t snakeId) const;
    size_t snakeCount() const { return m_snakeMap.size(); }
    // The registered snakes, by id.
    std::vector<std::shared_ptr<Snake>> snakes() const;
    // nullptr while the cell has held nothing since the last clear ("EMPTY").
    const PointCell* snakeNodeCell(int64_t index) const;
    const ItemCell* nodeCell(int64_t index) const;

private:
    GameMapManager() = default;

    using IndexList = std::vector<int64_t>;
    static void indexesInto(double x, double y, double w, double h, double p, IndexList& out);
    // The cells of an item's drawn rectangle, and of a trail point's square (false, and no
    // cells, for a point whose phase is not 0..4).
    static void itemCellsInto(const NodeSprite& item, IndexList& out);
    static bool pointCellsInto(const SnakeNode& q, IndexList& out);

    int64_t m_foodCount = 0;
    std::unordered_map<int64_t, std::shared_ptr<Snake>> m_snakeMap;
    // Every cell's container exists from setup on and keeps its capacity across clears, so
    // that play allocates only when a list outgrows every size it has had. A cell that has
    // held nothing since the last clear is marked unused: that is the "EMPTY" state.
    std::vector<PointCell> m_snakeNodeMap;
    std::vector<ItemCell> m_nodeMap;
    std::vector<uint8_t> m_snakeNodeUsed;
    std::vector<uint8_t> m_nodeUsed;
    // Bit p of a cell is set while its phase bucket p holds a point. The per-head check scans
    // some sixty cells around every computer head, most of them empty: this small table tells
    // it so without reading the buckets, which lie far apart in memory.
    std::vector<uint8_t> m_snakeNodePhases;

    // The cells of what is added or removed, reused so that a step without growth allocates
    // nothing.
    IndexList m_scratch;
};
