#pragma once
// A snake's trail: an ordered list of points, index 0 the head, kept in a ring so that a
// frame's step (last point off the back, onto the front) neither allocates nor shifts.
#include <cstddef>
#include <vector>

#include "game/world/SnakeNode.h"

class SnakeTrail {
public:
    size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    const SnakeNodePtr& operator[](size_t i) const { return m_ring[(m_head + i) % m_ring.size()]; }
    const SnakeNodePtr& front() const { return (*this)[0]; }
    const SnakeNodePtr& back() const { return (*this)[m_count - 1]; }

    void pushFront(SnakeNodePtr node) {
        reserveOneMore();
        m_head = (m_head + m_ring.size() - 1) % m_ring.size();
        m_ring[m_head] = std::move(node);
        ++m_count;
    }
    void pushBack(SnakeNodePtr node) {
        reserveOneMore();
        m_ring[(m_head + m_count) % m_ring.size()] = std::move(node);
        ++m_count;
    }
    SnakeNodePtr popBack() {
        SnakeNodePtr node = std::move(m_ring[(m_head + m_count - 1) % m_ring.size()]);
        --m_count;
        return node;
    }
    void clear() {
        m_ring.clear();
        m_head = m_count = 0;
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
    void reserveOneMore() {
        if (m_count < m_ring.size()) return;
        std::vector<SnakeNodePtr> grown(m_ring.empty() ? 32 : m_ring.size() * 2);
        for (size_t i = 0; i < m_count; ++i) grown[i] = std::move(m_ring[(m_head + i) % m_ring.size()]);
        m_ring.swap(grown);
        m_head = 0;
    }

    std::vector<SnakeNodePtr> m_ring;
    size_t m_head = 0;
    size_t m_count = 0;
};
