#pragma once
// One point of a snake's trail. The grid files a snake's body by these points, each over
// the square of its own width and in the bucket of its phase (frameIndex 0..4).
#include <cstdint>
#include <memory>

class SnakeNode {
public:
    double x() const { return m_x; }
    void setX(double v) { m_x = v; }
    double y() const { return m_y; }
    void setY(double v) { m_y = v; }
    double width() const { return m_width; }
    void setWidth(double v) { m_width = v; }
    int64_t frameIndex() const { return m_frameIndex; }
    void setFrameIndex(int64_t v) { m_frameIndex = v; }
    int64_t snakeId() const { return m_snakeId; }
    void setSnakeId(int64_t v) { m_snakeId = v; }

private:
    double m_x = 0;
    double m_y = 0;
    double m_width = 0;
    int64_t m_frameIndex = 0;
    int64_t m_snakeId = 0;
};

using SnakeNodePtr = std::shared_ptr<SnakeNode>;
