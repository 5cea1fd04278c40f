#pragma once
// A view that shows a sprite scene: the scene's space fills the view by aspect fill, drawn
// with a SpriteRenderer into whatever SDL target the view tree is drawn to. The scene is
// stepped by its owner (a frame callback); the view only draws it.
#include <memory>

#include "platform/graphics/SpriteRenderer.h"
#include "platform/sprite/Scene.h"
#include "platform/ui/View.h"

namespace platform::graphics {

class SpriteRendererView : public ui::View {
public:
    explicit SpriteRendererView(Rect frame = {});
    ~SpriteRendererView() override;

    const char* className() const override { return "SpriteRendererView"; }

    void presentScene(sprite::ScenePtr scene) { m_scene = std::move(scene); }
    const sprite::ScenePtr& scene() const { return m_scene; }

    void drawContent(ui::ViewPainter& painter) override;
    // A shown scene changes every frame.
    bool isAnimatingContent() const override { return m_scene != nullptr; }
    // The renderer paints the whole view: the background colour, or pictures covering it.
    bool drawsOpaqueContent() const override { return m_scene && m_scene->backgroundColor().a >= 1; }

    // The renderer of the last draw (nullptr before), for statistics.
    const SpriteRenderer* spriteRenderer() const { return m_renderer.get(); }

private:
    sprite::ScenePtr m_scene;
    std::unique_ptr<SpriteRenderer> m_renderer;
    SDL_Renderer* m_target = nullptr;
};

}  // namespace platform::graphics
