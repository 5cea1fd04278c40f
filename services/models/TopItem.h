/*
 * A plain value holder for one ranking row: a display name, a length value, and whether the row is
 * the local player's own snake.
 */
#pragma once
// One row of the in-game ranking.
#include <cstdint>
#include <memory>
#include <string>

class TopItem {
public:
    const std::string& name() const { return m_name; }
    void setName(std::string v) { m_name = std::move(v); }
    int64_t length() const { return m_length; }
    void setLength(int64_t v) { m_length = v; }
    bool isMySnake() const { return m_isMySnake; }
    void setIsMySnake(bool v) { m_isMySnake = v; }

private:
    std::string m_name;
    int64_t m_length = 0;
    bool m_isMySnake = false;
};

using TopItemPtr = std::shared_ptr<TopItem>;
