#pragma once
// A snake's trail: an ordered list of points, index 0 the head, kept in a ring so that a
// frame's step (last point off the back, onto the front) neither allocates nor shifts.
// Reading past size() is the caller's error, as with any list.
//
// The trail also keeps, for every point but the head, its bearing toward the point before
// it (atan2 of the difference), worked out once when the two become neighbours: points
// do not move while they are in the trail, and segments read these bearings every frame.
#include <cmath>
#include <cstddef>
#include <vector>

#include "game/world/SnakeNode.h"

class SnakeTrail {
public:
    size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    const SnakeNodePtr& operator[](size_t i) const { return m_ring[(m_head + i) & m_mask]; }
    const SnakeNodePtr& front() const { return (*this)[0]; }
    const SnakeNodePtr& back() const { return (*this)[m_count - 1]; }
    // atan2(p[i−1].y − p[i].y, p[i−1].x − p[i].x) for 1 ≤ i < size().
    double bearing(size_t i) const { return m_bearings[(m_head + i) & m_mask]; }

    void pushFront(SnakeNodePtr node) {
        reserveOneMore();
        m_head = (m_head + m_ring.size() - 1) & m_mask;
        m_ring[m_head] = std::move(node);
        ++m_count;
        if (m_count >= 2) updateBearing(1);
    }
    void pushBack(SnakeNodePtr node) {
        reserveOneMore();
        m_ring[(m_head + m_count) & m_mask] = std::move(node);
        ++m_count;
        if (m_count >= 2) updateBearing(m_count - 1);
    }
    SnakeNodePtr popBack() {
        SnakeNodePtr node = std::move(m_ring[(m_head + m_count - 1) & m_mask]);
        --m_count;
        return node;
    }
    void clear() {
        m_ring.clear();
        m_bearings.clear();
        m_head = m_count = m_mask = 0;
    }
    // For code that placed points of the trail directly (staging a world in a tool or test).
    void refreshBearings() {
        for (size_t i = 1; i < m_count; ++i) updateBearing(i);
    }

    class const_iterator {
    public:
        const_iterator(const SnakeTrail* t, size_t i) : m_trail(t), m_i(i) {}
        const SnakeNodePtr& operator*() const { return (*m_trail)[m_i]; }
        const_iterator& operator++() {
            ++m_i;
            return *this;
        }
        bool operator==(const const_iterator& o) const { return m_i == o.m_i; }

    private:
        const SnakeTrail* m_trail;
        size_t m_i;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, m_count}; }

private:
    void updateBearing(size_t i) {
        const SnakeNode& p = *(*this)[i - 1];
        const SnakeNode& q = *(*this)[i];
        m_bearings[(m_head + i) & m_mask] = std::atan2(p.y() - q.y(), p.x() - q.x());
    }
    void reserveOneMore() {
        if (m_count < m_ring.size()) return;
        const size_t capacity = m_ring.empty() ? 32 : m_ring.size() * 2;
        std::vector<SnakeNodePtr> grown(capacity);
        std::vector<double> bearings(capacity);
        for (size_t i = 0; i < m_count; ++i) {
            grown[i] = std::move(m_ring[(m_head + i) & m_mask]);
            bearings[i] = m_bearings[(m_head + i) & m_mask];
        }
        m_ring.swap(grown);
        m_bearings.swap(bearings);
        m_head = 0;
        m_mask = capacity - 1;  // the capacity is a power of two
    }

    std::vector<SnakeNodePtr> m_ring;
    std::vector<double> m_bearings;
    size_t m_head = 0;
    size_t m_count = 0;
    size_t m_mask = 0;
};
