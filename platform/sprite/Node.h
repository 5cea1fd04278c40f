#pragma once
// A node of the sprite tree: plain data that a renderer walks. Children are owned,
// the parent is held weakly. Positions are in the parent's coordinates, y upward.
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Geometry.h"
#include "platform/sprite/Action.h"
#include "platform/sprite/AffineTransform.h"

namespace platform::sprite {

class Scene;
class Node;
using NodePtr = std::shared_ptr<Node>;

class Node : public std::enable_shared_from_this<Node> {
public:
    enum class Kind { Node, Sprite, Label, Scene };

    static NodePtr create() { return NodePtr(new Node()); }
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // What a renderer draws for this node (a plain node draws nothing itself).
    virtual Kind kind() const { return Kind::Node; }

    Point position() const { return m_position; }
    void setPosition(Point p) { m_position = p; }
    // Relative to the parent: the drawing z of a node is the sum along its ancestors.
    double zPosition() const { return m_zPosition; }
    void setZPosition(double z) { m_zPosition = z; }
    // Radians, counter-clockwise.
    double zRotation() const { return m_zRotation; }
    void setZRotation(double r) { m_zRotation = r; }
    double xScale() const { return m_xScale; }
    double yScale() const { return m_yScale; }
    void setXScale(double s) { m_xScale = s; }
    void setYScale(double s) { m_yScale = s; }
    void setScale(double s) { m_xScale = m_yScale = s; }
    bool isHidden() const { return m_hidden; }
    void setHidden(bool h) { m_hidden = h; }
    double alpha() const { return m_alpha; }
    void setAlpha(double a) { m_alpha = a; }
    const std::string& name() const { return m_name; }
    void setName(std::string n) { m_name = std::move(n); }

    // The rectangle the node covers in its parent's coordinates (for a plain node, an
    // empty rectangle at its position).
    virtual Rect frame() const { return Rect{m_position, {}}; }

    // Tree. Adding a node that has a parent moves it (it leaves the old parent first).
    void addChild(NodePtr child);
    void removeFromParent();
    void removeAllChildren();
    const std::vector<NodePtr>& children() const { return m_children; }
    NodePtr parent() const { return m_parent.lock(); }
    // The scene at the top of the tree, or nullptr when the node is not in one.
    Scene* scene();
    bool inParentHierarchy(const Node& ancestor) const;

    // Accumulated values for drawing: the transform to scene coordinates, the global z,
    // whether an ancestor hides it, and the product of alphas.
    AffineTransform sceneTransform() const;
    Point scenePosition() const { return sceneTransform().apply({0, 0}); }
    double sceneXScale() const;
    double sceneYScale() const;
    double sceneRotation() const;
    double globalZPosition() const;
    bool isHiddenInTree() const;
    double sceneAlpha() const;
    AffineTransform localTransform() const {
        return AffineTransform::make(m_position, m_zRotation, m_xScale, m_yScale);
    }

    // Actions, stepped by the scene's clock while the node is in a scene.
    void runAction(ActionPtr action);
    void removeAllActions();
    bool hasActions() const { return !m_actions.empty(); }
    // Advances this node's actions by dt seconds (the scene calls this).
    void stepActions(double dt);

protected:
    Node() = default;

private:
    template <typename F>
    double accumulate(double start, F f) const;

    Point m_position;
    double m_zPosition = 0;
    double m_zRotation = 0;
    double m_xScale = 1;
    double m_yScale = 1;
    bool m_hidden = false;
    double m_alpha = 1;
    std::string m_name;
    std::vector<NodePtr> m_children;
    std::weak_ptr<Node> m_parent;
    std::vector<std::shared_ptr<Action>> m_actions;
};

}  // namespace platform::sprite
