#pragma once
// A scene that turns nodes into buttons: a node registered with a callback shrinks a little
// while pressed and calls back when the finger lifts on it. Registrations are keyed by the
// node's position at registration, so nodes at one place share an entry.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/sprite/Scene.h"

class TouchScene : public platform::sprite::Scene {
public:
    using Callback = std::function<void(const platform::sprite::NodePtr&)>;

    static std::shared_ptr<TouchScene> create(platform::Size size);

    void addTouchEventForNode(const platform::sprite::NodePtr& node, Callback callback);

    // Touches are given as their locations in the scene's coordinates.
    // The node under one of the touches (the scene itself where no child is hit).
    platform::sprite::NodePtr nodeForTouches(const std::vector<platform::Point>& touches);
    void touchesBegan(const std::vector<platform::Point>& touches);
    void touchesMoved(const std::vector<platform::Point>& touches);
    void touchesEnded(const std::vector<platform::Point>& touches);
    void touchesCancelled(const std::vector<platform::Point>& touches);

    // The topmost drawn node at the point, or the scene itself.
    platform::sprite::NodePtr nodeAtPoint(platform::Point point);
    const platform::sprite::NodePtr& currentTouchNode() const { return m_currentTouchNode; }

protected:
    TouchScene() = default;

private:
    static std::string keyFor(const platform::sprite::NodePtr& node);
    const Callback* callbackFor(const platform::sprite::NodePtr& node) const;

    std::unique_ptr<std::map<std::string, Callback>> m_touchCallbackDict;
    platform::sprite::NodePtr m_currentTouchNode;
};
