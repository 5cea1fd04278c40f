#pragma once
// The root of a sprite tree: its size, its anchor, a background colour, and the clock that
// steps every action of the nodes in it.
#include <functional>
#include <string>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/sprite/Node.h"

namespace platform::sprite {

class Scene;
using ScenePtr = std::shared_ptr<Scene>;

class Scene : public Node {
public:
    static ScenePtr create(Size size);

    Kind kind() const override { return Kind::Scene; }

    Size size() const { return m_size; }
    void setSize(Size s) { m_size = s; }
    // Where the scene's origin lies in its view, (0, 0) being the lower-left corner.
    Point anchorPoint() const { return m_anchorPoint; }
    void setAnchorPoint(Point p) { m_anchorPoint = p; }
    graphics::Color backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(graphics::Color c) { m_backgroundColor = c; }

    // Advances the scene's clock by dt seconds and steps the actions of every node in the
    // tree. Nodes may remove themselves, run actions or change the tree meanwhile; a node
    // that has left the scene before its turn is not stepped.
    void update(double dt);
    double currentTime() const { return m_time; }

    // The hook that plays a named sound (the audio layer sets it; none by default).
    void setSoundPlayer(std::function<void(const std::string&)> player) { m_soundPlayer = std::move(player); }
    void playSound(const std::string& name) const {
        if (m_soundPlayer) m_soundPlayer(name);
    }

protected:
    Scene() = default;

private:
    Size m_size;
    Point m_anchorPoint{0, 0};
    graphics::Color m_backgroundColor = graphics::Color::black();
    double m_time = 0;
    std::function<void(const std::string&)> m_soundPlayer;
    std::vector<NodePtr> m_stepping;
};

}  // namespace platform::sprite
