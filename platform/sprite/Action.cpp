/*
 * Implements the scene's actions as per-run objects: each factory returns a description, and a
 * private copy made by clone() carries the progress of one run on one node. Timed actions read
 * their start values from the node on their first step and interpolate linearly; instant actions
 * act once and pass the whole step on. A sequence clones each child only when that child starts.
 * Every step returns the time it did not use, so leftover time flows from a finished action into
 * the next one within the same frame.
 */
#include "platform/sprite/Action.h"

#include <algorithm>

#include "platform/sprite/Node.h"
#include "platform/sprite/Scene.h"

namespace platform::sprite {

namespace {

// A timed action: captures its start values at its first step, then interpolates.
class TimedAction : public Action {
public:
    // A negative duration is clamped to 0; with duration 0, step() always takes the finishing
    // branch because elapsed is never negative, so the division is never reached.
    explicit TimedAction(double duration) : m_duration(std::max(0.0, duration)) {}
    double duration() const override { return m_duration; }
    double step(Node& node, double dt) override {
        if (!m_started) {
            m_started = true;
            // Start values are read here rather than at construction, so one description can run
            // on nodes that are in different states.
            begin(node);
        }
        // Example with duration 1 and steps of 0.4: t is 0.4, then 0.8, then elapsed 1.2 finishes
        // with t = 1 and returns 0.2 to the caller.
        m_elapsed += std::max(0.0, dt);
        if (m_elapsed >= m_duration) {
            apply(node, 1.0);
            return m_elapsed - m_duration;
        }
        apply(node, m_elapsed / m_duration);
        return -1;
    }

protected:
    virtual void begin(Node& node) = 0;
    virtual void apply(Node& node, double t) = 0;

private:
    double m_duration;
    double m_elapsed = 0;
    bool m_started = false;
};

class MoveTo final : public TimedAction {
public:
    MoveTo(Point target, double duration) : TimedAction(duration), m_target(target) {}
    std::shared_ptr<Action> clone() const override { return std::make_shared<MoveTo>(m_target, duration()); }

protected:
    void begin(Node& node) override { m_from = node.position(); }
    void apply(Node& node, double t) override {
        // The end sets the target itself rather than a computed value, so no rounding remains;
        // from (0,0) to (10,20), t = 0.25 gives (2.5,5).
        if (t >= 1.0) {
            node.setPosition(m_target);
            return;
        }
        node.setPosition({m_from.x + (m_target.x - m_from.x) * t, m_from.y + (m_target.y - m_from.y) * t});
    }

private:
    Point m_target;
    Point m_from;
};

class ScaleTo final : public TimedAction {
public:
    ScaleTo(double scale, double duration) : TimedAction(duration), m_target(scale) {}
    std::shared_ptr<Action> clone() const override { return std::make_shared<ScaleTo>(m_target, duration()); }

protected:
    void begin(Node& node) override {
        m_fromX = node.xScale();
        m_fromY = node.yScale();
    }
    void apply(Node& node, double t) override {
        if (t >= 1.0) {
            node.setScale(m_target);
            return;
        }
        node.setXScale(m_fromX + (m_target - m_fromX) * t);
        node.setYScale(m_fromY + (m_target - m_fromY) * t);
    }

private:
    double m_target;
    double m_fromX = 1, m_fromY = 1;
};

// An action that does its work once and takes no time.
class InstantAction : public Action {
public:
    double duration() const override { return 0; }
    double step(Node& node, double dt) override {
        perform(node);
        // All of dt is handed back as unused, so a sequence goes straight on to its next action in
        // the same step.
        return std::max(0.0, dt);
    }

protected:
    virtual void perform(Node& node) = 0;
};

class RemoveFromParent final : public InstantAction {
public:
    std::shared_ptr<Action> clone() const override { return std::make_shared<RemoveFromParent>(); }

protected:
    void perform(Node& node) override { node.removeFromParent(); }
};

class RunBlock final : public InstantAction {
public:
    explicit RunBlock(std::function<void()> block) : m_block(std::move(block)) {}
    std::shared_ptr<Action> clone() const override { return std::make_shared<RunBlock>(m_block); }

protected:
    void perform(Node&) override {
        if (m_block) m_block();
    }

private:
    std::function<void()> m_block;
};

class PlaySound final : public InstantAction {
public:
    explicit PlaySound(std::string name) : m_name(std::move(name)) {}
    std::shared_ptr<Action> clone() const override { return std::make_shared<PlaySound>(m_name); }

protected:
    void perform(Node& node) override {
        // A node that is in no scene plays nothing.
        if (Scene* scene = node.scene()) scene->playSound(m_name);
    }

private:
    std::string m_name;
};

class Sequence final : public Action {
public:
    explicit Sequence(std::vector<ActionPtr> actions) : m_actions(std::move(actions)) {
        // Null entries are dropped here, so duration() and step() never dereference one.
        std::erase(m_actions, nullptr);
    }
    double duration() const override {
        double total = 0;
        for (const auto& a : m_actions) total += a->duration();
        return total;
    }
    // The copy shares the child descriptions, which are never stepped themselves; each run clones
    // the children it starts.
    std::shared_ptr<Action> clone() const override { return std::make_shared<Sequence>(m_actions); }
    double step(Node& node, double dt) override {
        double left = std::max(0.0, dt);
        while (m_index < m_actions.size()) {
            // Each child is cloned when it starts, so its progress belongs to this run only.
            // Example: [moveTo 1 s, runBlock] stepped by 1.3 runs the move to its end, runs the
            // block with 0.3 left, and returns 0.3.
            if (!m_current) m_current = m_actions[m_index]->clone();
            // Keep the running part alive even if a block removes every action of the node.
            auto current = m_current;
            const double rest = current->step(node, left);
            if (rest < 0) return -1;
            left = rest;
            m_current.reset();
            ++m_index;
        }
        // An empty sequence, or one whose children have all finished, returns the unused time at
        // once.
        return left;
    }

private:
    std::vector<ActionPtr> m_actions;
    size_t m_index = 0;
    std::shared_ptr<Action> m_current;
};

}  // namespace

ActionPtr Action::moveTo(Point target, double duration) {
    return std::make_shared<MoveTo>(target, duration);
}
ActionPtr Action::scaleTo(double scale, double duration) {
    return std::make_shared<ScaleTo>(scale, duration);
}
ActionPtr Action::sequence(std::vector<ActionPtr> actions) {
    return std::make_shared<Sequence>(std::move(actions));
}
ActionPtr Action::removeFromParent() {
    return std::make_shared<RemoveFromParent>();
}
ActionPtr Action::runBlock(std::function<void()> block) {
    return std::make_shared<RunBlock>(std::move(block));
}
ActionPtr Action::playSound(std::string name, bool) {
    return std::make_shared<PlaySound>(std::move(name));
}

}  // namespace platform::sprite
