#pragma once
// Actions that change a node over the scene's clock. An action is a description that can
// be run on any number of nodes: runAction() starts a private copy with its own progress.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Geometry.h"

namespace platform::sprite {

class Node;
class Action;
using ActionPtr = std::shared_ptr<const Action>;

class Action {
public:
    virtual ~Action() = default;

    // Moves the node's position to a point over a duration (linear).
    static ActionPtr moveTo(Point target, double duration);
    // Scales the node uniformly to a value over a duration (linear).
    static ActionPtr scaleTo(double scale, double duration);
    // Runs the actions one after another; a finished action hands its leftover time on.
    static ActionPtr sequence(std::vector<ActionPtr> actions);
    static ActionPtr removeFromParent();
    static ActionPtr runBlock(std::function<void()> block);
    // Asks the scene's sound player for a sound. Sound lengths are not known here, so the
    // action always completes at once, also when waitForCompletion is set.
    static ActionPtr playSound(std::string name, bool waitForCompletion = false);

    // Total duration in seconds (0 for instant actions).
    virtual double duration() const = 0;
    // A fresh copy of this action, not yet started.
    virtual std::shared_ptr<Action> clone() const = 0;
    // Advances by dt seconds on the node. Returns the unused time (>= 0) once the action
    // has finished, or a negative value while it is still running.
    virtual double step(Node& node, double dt) = 0;
};

}  // namespace platform::sprite
