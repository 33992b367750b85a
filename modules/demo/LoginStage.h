#pragma once
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "toolkit/widgets/UITexture.h"

namespace prelude::demo {

// The login scene's stage, drawn by a camera under the UI: the night sky of the scene's backdrop
// (whatever picture the installed bundles gave it) above a small town, lit by the stage colour
// table, with a moon and lit windows bright enough to bloom; and sparks kept right above the
// login button by UIEffectRenderQueue.
class LoginStage : public Component {
public:
    Ref<UITexture> background;  // the UI's backdrop: its picture becomes the sky, and it steps aside
    Ref<UIWidget> sparkTarget;  // the widget the sparks rise from and stay above

    static void DescribeFields(auto& f) {
        f("background", &LoginStage::background)("sparkTarget", &LoginStage::sparkTarget);
    }

    static constexpr const char* kScene = "2_login";
    // Gives the login scene its stage each time it loads, so the scene document needs no change.
    static void InstallOnSceneLoads(World& world);

protected:
    void Start() override;
    // Keeps the sky covering the camera's view whatever the screen's shape.
    void Update() override;

private:
    void BuildTown(const std::shared_ptr<Material>& lit);
    void AddSparks();
    SpriteRenderer* AddSprite(const char* name, std::shared_ptr<Texture> picture, Vec2 size, Vec2 at, Color color,
                              std::shared_ptr<Material> material);

    Ref<Camera> camera_;
    Ref<SpriteRenderer> sky_;
};

}  // namespace prelude::demo
