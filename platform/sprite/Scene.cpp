/*
 * Advances a scene's clock and steps every node in its tree that has actions. The nodes are
 * collected before any of them is stepped.
 */
#include "platform/sprite/Scene.h"

#include <algorithm>

namespace platform::sprite {

ScenePtr Scene::create(Size size) {
    ScenePtr s(new Scene());
    s->m_size = size;
    return s;
}

void Scene::update(double dt) {
    // A negative dt cannot move the clock back, but stepActions still receives the raw dt.
    m_time += std::max(0.0, dt);
    // Collect first: stepping may change the tree under the walk.
    std::vector<NodePtr> nodes;
    // Reuses the capacity of the m_stepping buffer from frame to frame; it is swapped back at the
    // end.
    nodes.swap(m_stepping);
    nodes.clear();
    std::vector<Node*> stack{this};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        if (n->hasActions()) nodes.push_back(n->shared_from_this());
        const auto& children = n->children();
        // Children are pushed in reverse so that they pop in order, giving a depth-first,
        // pre-order walk.
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(it->get());
    }
    for (auto& node : nodes) {
        // Skips a node that an earlier step removed or moved into another tree.
        if (node->scene() == this) node->stepActions(dt);
    }
    nodes.clear();
    m_stepping.swap(nodes);
}

}  // namespace platform::sprite
