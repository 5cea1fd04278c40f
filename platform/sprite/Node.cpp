#include "platform/sprite/Node.h"

#include <algorithm>

#include "platform/sprite/Scene.h"

namespace platform::sprite {

Node::~Node() {
    // Children outlive us only if someone else holds them; they must not point back.
    for (auto& child : m_children) child->m_parent.reset();
}

void Node::addChild(NodePtr child) {
    if (!child || child.get() == this || inParentHierarchy(*child)) return;
    child->removeFromParent();
    child->m_parent = weak_from_this();
    m_children.push_back(std::move(child));
}

void Node::removeFromParent() {
    NodePtr parent = m_parent.lock();
    m_parent.reset();
    if (!parent) return;
    auto& siblings = parent->m_children;
    auto it = std::find_if(siblings.begin(), siblings.end(), [this](const NodePtr& n) { return n.get() == this; });
    // The erase may release the last owner of this node: nothing may touch it afterwards.
    if (it != siblings.end()) siblings.erase(it);
}

void Node::removeAllChildren() {
    std::vector<NodePtr> old;
    old.swap(m_children);
    for (auto& child : old) child->m_parent.reset();
}

Scene* Node::scene() {
    Node* top = this;
    while (NodePtr p = top->m_parent.lock()) top = p.get();
    return top->kind() == Kind::Scene ? static_cast<Scene*>(top) : nullptr;
}

bool Node::inParentHierarchy(const Node& ancestor) const {
    for (const Node* n = this; n;) {
        if (n == &ancestor) return true;
        NodePtr p = n->m_parent.lock();
        n = p.get();
    }
    return false;
}

AffineTransform Node::sceneTransform() const {
    // A scene is the root of its own coordinates: its transform is the identity.
    if (kind() == Kind::Scene) return AffineTransform::identity();
    AffineTransform t = localTransform();
    for (NodePtr p = m_parent.lock(); p && p->kind() != Kind::Scene; p = p->m_parent.lock()) {
        t = p->localTransform().concat(t);
    }
    return t;
}

template <typename F>
double Node::accumulate(double start, F f) const {
    double v = start;
    for (const Node* n = this; n && n->kind() != Kind::Scene;) {
        v = f(v, *n);
        NodePtr p = n->m_parent.lock();
        n = p.get();
    }
    return v;
}

double Node::sceneXScale() const {
    return accumulate(1.0, [](double v, const Node& n) { return v * n.m_xScale; });
}
double Node::sceneYScale() const {
    return accumulate(1.0, [](double v, const Node& n) { return v * n.m_yScale; });
}
double Node::sceneRotation() const {
    return accumulate(0.0, [](double v, const Node& n) { return v + n.m_zRotation; });
}
double Node::globalZPosition() const {
    return accumulate(0.0, [](double v, const Node& n) { return v + n.m_zPosition; });
}
double Node::sceneAlpha() const {
    return accumulate(1.0, [](double v, const Node& n) { return v * n.m_alpha; });
}
bool Node::isHiddenInTree() const {
    for (const Node* n = this; n;) {
        if (n->m_hidden) return true;
        NodePtr p = n->m_parent.lock();
        n = p.get();
    }
    return false;
}

void Node::runAction(ActionPtr action) {
    if (action) m_actions.push_back(action->clone());
}

void Node::removeAllActions() {
    m_actions.clear();
}

void Node::stepActions(double dt) {
    if (m_actions.empty()) return;
    // A block may remove this node, run or remove actions: work on a snapshot, keep this
    // node alive, and skip actions that were taken away meanwhile.
    NodePtr self = shared_from_this();
    std::vector<std::shared_ptr<Action>> running = m_actions;
    for (auto& action : running) {
        if (std::find(m_actions.begin(), m_actions.end(), action) == m_actions.end()) continue;
        if (action->step(*this, dt) >= 0) std::erase(m_actions, action);
    }
}

}  // namespace platform::sprite
