/*
 * Turns registered nodes into buttons by hit-testing the first touch against the node tree. A
 * callback is stored under a string made from the node's position, and is found again from that
 * position. touchesBegan remembers a registered node and shrinks it. touchesMoved lets go of it
 * once the finger leaves it. touchesEnded on the same node restores its scale, then runs the
 * callback registered at that moment. A callback fires only after a began on the same node, with
 * no cancel and no move off it in between.
 */
#include "game/scene/TouchScene.h"

#include <algorithm>

#include "platform/foundation/Log.h"
#include "platform/sprite/Action.h"

using platform::Point;
using platform::Rect;
using platform::sprite::Action;
using platform::sprite::Node;
using platform::sprite::NodePtr;

namespace {
// A pressed node shrinks to 0.9 over 0.1 s and returns to 1.0 over the same time.
constexpr double kPressedScale = 0.9;
constexpr double kPressDuration = 0.1;

// The node's frame in scene coordinates (its bounding box after every ancestor's transform).
Rect sceneFrame(const Node& node) {
    const Rect f = node.frame();
    auto parent = node.parent();
    if (!parent) return f;
    // The frame is in the parent's coordinates, so its four corners go through the parent's scene
    // transform and the box around them is kept; under a parent scaled by 2, a 10 × 10 frame
    // becomes 20 × 20.
    const auto t = parent->sceneTransform();
    const Point corners[4] = {t.apply({f.minX(), f.minY()}), t.apply({f.maxX(), f.minY()}),
                              t.apply({f.minX(), f.maxY()}), t.apply({f.maxX(), f.maxY()})};
    double x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (const auto& c : corners) {
        x0 = std::min(x0, c.x), x1 = std::max(x1, c.x), y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
    }
    return platform::makeRect(x0, y0, x1 - x0, y1 - y0);
}
}  // namespace

std::shared_ptr<TouchScene> TouchScene::create(platform::Size size) {
    // The constructor is protected, so std::make_shared cannot reach it.
    std::shared_ptr<TouchScene> scene(new TouchScene());
    scene->setSize(size);
    return scene;
}

std::string TouchScene::keyFor(const NodePtr& node) {
    // Seventeen significant digits tell every two different doubles apart: nodes share an
    // entry only when they stand at exactly the same place.
    const Point p = node->position();
    return platform::format("{%.17g, %.17g}", p.x, p.y);
}

const TouchScene::Callback* TouchScene::callbackFor(const NodePtr& node) const {
    if (!node || !m_touchCallbackDict) return nullptr;
    auto it = m_touchCallbackDict->find(keyFor(node));
    return it == m_touchCallbackDict->end() ? nullptr : &it->second;
}

void TouchScene::addTouchEventForNode(const NodePtr& node, Callback callback) {
    if (!node) return;
    // The map is made on the first registration; a second node at the same position replaces the
    // earlier callback.
    if (!m_touchCallbackDict) m_touchCallbackDict = std::make_unique<std::map<std::string, Callback>>();
    (*m_touchCallbackDict)[keyFor(node)] = std::move(callback);
}

NodePtr TouchScene::nodeAtPoint(Point point) {
    NodePtr best;
    double bestZ = 0;
    // Depth-first in drawing order: among nodes of equal z the later one lies on top.
    std::vector<std::pair<NodePtr, double>> stack;
    // Children are pushed in reverse so the first child pops first.
    for (auto it = children().rbegin(); it != children().rend(); ++it) stack.push_back({*it, 0.0});
    while (!stack.empty()) {
        auto [node, parentZ] = stack.back();
        stack.pop_back();
        // A hidden node is skipped before its children are pushed, so its whole subtree is skipped
        // too.
        if (node->isHidden()) continue;
        const double z = parentZ + node->zPosition();
        const Rect f = sceneFrame(*node);
        // Edges count as inside and empty frames never match; because of `>=`, a later node of
        // equal z wins.
        if (point.x >= f.minX() && point.x <= f.maxX() && point.y >= f.minY() && point.y <= f.maxY() &&
            f.size.width > 0 && f.size.height > 0 && (!best || z >= bestZ)) {
            best = node;
            bestZ = z;
        }
        for (auto it = node->children().rbegin(); it != node->children().rend(); ++it) stack.push_back({*it, z});
    }
    return best ? best : shared_from_this();
}

NodePtr TouchScene::nodeForTouches(const std::vector<Point>& touches) {
    // Only the first touch is used; no touches gives nullptr, which callbackFor rejects.
    if (touches.empty()) return nullptr;
    return nodeAtPoint(touches.front());
}

void TouchScene::touchesBegan(const std::vector<Point>& touches) {
    NodePtr node = nodeForTouches(touches);
    if (!callbackFor(node)) return;
    m_currentTouchNode = node;
    node->runAction(Action::scaleTo(kPressedScale, kPressDuration));
}

void TouchScene::touchesMoved(const std::vector<Point>& touches) {
    NodePtr node = nodeForTouches(touches);
    // Moving within the pressed node keeps the press.
    if (!m_currentTouchNode || node == m_currentTouchNode) return;
    m_currentTouchNode->runAction(Action::scaleTo(1.0, kPressDuration));
    m_currentTouchNode = nullptr;
}

void TouchScene::touchesEnded(const std::vector<Point>& touches) {
    NodePtr node = nodeForTouches(touches);
    // Lifting over another node, or with no press, calls nothing.
    if (!node || node != m_currentTouchNode) return;
    m_currentTouchNode = nullptr;
    // Weak on both: a scene released before the press animation ends calls nothing.
    std::weak_ptr<TouchScene> weakScene = std::static_pointer_cast<TouchScene>(shared_from_this());
    std::weak_ptr<Node> weakNode = node;
    node->runAction(Action::sequence({Action::scaleTo(1.0, kPressDuration), Action::runBlock([weakScene, weakNode] {
                                          auto scene = weakScene.lock();
                                          auto pressed = weakNode.lock();
                                          if (!scene || !pressed) return;
                                          // Looked up now: a node that moved meanwhile finds nothing.
                                          if (const Callback* cb = scene->callbackFor(pressed)) {
                                              // Copied so that a callback which re-registers its
                                              // own entry does not destroy the function while it
                                              // runs.
                                              Callback call = *cb;
                                              if (call) call(pressed);
                                          }
                                      })}));
}

void TouchScene::touchesCancelled(const std::vector<Point>&) {
    // The node is forgotten, so a later end calls nothing.
    m_currentTouchNode = nullptr;
}
