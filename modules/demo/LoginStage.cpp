/*
 * Registers a scene-load handler that looks up two UI objects by path and hands them to a new
 * stage component. That component's Start puts an orthographic camera and bloom on its own object,
 * then builds the sky, moon, town and sparks. Lit pieces share one material, while glowing ones
 * pass none and use colours above 1. Sky and sparks are optional: without a backdrop picture or a
 * button, that part is skipped and the rest is still built. Start ends by calling Update, which
 * resizes the sky to the screen.
 */
#include "modules/demo/LoginStage.h"

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "engine/render/BloomShader.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleRenderer.h"
#include "engine/render/StageShaders.h"
#include "framework/stage/BloomEffect.h"
#include "framework/stage/TStageColor.h"
#include "framework/stage/UIEffectRenderQueue.h"

namespace prelude::demo {
namespace {

// The camera sees 720 world units from bottom to top: a world unit is a pixel of a 720p screen.
constexpr float kViewHalfHeight = 360;

// A white disc whose rim fades over its last eighth, for the moon and the windows' glow.
std::shared_ptr<Texture> Disc() {
    constexpr int kSize = 64;
    // Every pixel is white and only its alpha varies, so the soft rim has no dark fringe and a
    // sprite's colour alone sets the tint.
    Image disc(kSize, kSize, 0xffffff00);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // The centre lies at 31.5 because pixels run from 0 to 63. Alpha stays full up to 28
            // pixels out, where (1 - 28/32) * 8 is 1; at 30 pixels it is half, and the corners,
            // about 44.5 out, clamp to 0.
            const float d = std::hypot(float(x) - 31.5f, float(y) - 31.5f) / 32;
            disc.SetPixel(x, y, 0xffffff00u | std::uint32_t(std::lround(std::clamp((1 - d) * 8, 0.0f, 1.0f) * 255)));
        }
    return Texture::FromImage(std::move(disc), "stage_disc");
}

std::shared_ptr<Texture> White() { return Texture::FromImage(Image(2, 2, 0xffffffff), "stage_white"); }

}  // namespace

// The handler keeps a reference to the world, so the world must outlive it.
void LoginStage::InstallOnSceneLoads(World& world) {
    world.OnSceneLoaded([&world](const std::string& scene) {
        if (scene != kScene) return;
        SceneObject* backdrop = world.FindObject("UI Root/Background");
        SceneObject* button = world.FindObject("UI Root/LoginPanel/LoginButton");
        auto* stage = world.CreateObject("Login Stage")->AddComponent<LoginStage>();
        // Start reads both fields, so they must be set before it runs. An object or component that
        // isn't found leaves its field null, which Start and AddSparks accept.
        stage->background = backdrop ? backdrop->GetComponent<UITexture>() : nullptr;
        stage->sparkTarget = button ? button->GetComponent<UIWidget>() : nullptr;
    });
}

// The position is local to the stage object, which also carries the camera, so {0, 0} is the
// middle of the view.
SpriteRenderer* LoginStage::AddSprite(const char* name, std::shared_ptr<Texture> picture, Vec2 size, Vec2 at, Color color,
                                      std::shared_ptr<Material> material) {
    SceneObject* o = world().CreateObject(name, sceneObject());
    o->set_localPosition({at.x, at.y, 0});
    auto* sprite = o->AddComponent<SpriteRenderer>();
    sprite->set_sprite(std::move(picture));
    sprite->set_size(size);
    sprite->set_color(color);
    sprite->set_material(std::move(material));
    return sprite;
}

void LoginStage::Start() {
    TStageColor::Initialize();
    camera_ = sceneObject()->AddComponent<Camera>();
    camera_->orthographicSize = kViewHalfHeight;
    auto* bloom = sceneObject()->AddComponent<BloomEffect>();
    bloom->bloomShader = BloomShader();
    bloom->intensity = 1.2f;
    bloom->iterations = 5;

    // Sky and town take the stage colours; the moon and the windows give light of their own.
    auto lit = Material::Create(nullptr);
    lit->set_shader(StageLitShader());
    if (background && background->mainTexture()) {
        sky_ = AddSprite("Sky", background->mainTexture(), {}, {0, 0}, {1, 1, 1, 1}, lit);
        // The backdrop belongs to the UI, which draws over the stage, so left enabled it would
        // hide the sky.
        background->set_enabled(false);
    }
    AddSprite("Moon", Disc(), {110, 110}, {470, 215}, {2.6f, 2.5f, 2.2f, 1}, nullptr);
    BuildTown(lit);
    AddSparks();
    // The sky was added with an empty size; this gives it its real one without waiting for the
    // next update.
    Update();
}

void LoginStage::BuildTown(const std::shared_ptr<Material>& lit) {
    auto white = White(), glow = Disc();
    struct House {
        float x, width, height;
    };
    // The third house ends at x = -215 and the fourth starts at 250, which leaves the middle of
    // the view open.
    const House houses[] = {{-560, 150, 150}, {-420, 120, 210}, {-300, 170, 120}, {330, 160, 170}, {470, 130, 240}, {600, 150, 140}};
    // The roofs are one mesh of a triangle a house.
    std::vector<Vec2> roofCorners;
    std::vector<int> roofs;
    const float base = -kViewHalfHeight;
    for (const House& h : houses) {
        const int first = int(roofCorners.size());
        const float eaves = base + h.height;
        // Eaves overhang the walls by 8 on each side. For the first house they run from -643 to
        // -477 at y = -210, with the ridge 52.5 higher at x = -560.
        roofCorners.insert(roofCorners.end(), {{h.x - h.width / 2 - 8, eaves}, {h.x + h.width / 2 + 8, eaves}, {h.x, eaves + h.width * 0.35f}});
        roofs.insert(roofs.end(), {first, first + 1, first + 2});
        AddSprite("House", white, {h.width, h.height}, {h.x, base + h.height / 2}, {0.16f, 0.15f, 0.22f, 1}, lit);
        // Two lit windows a house, warmer and brighter than white.
        for (float side : {-1.0f, 1.0f})
            AddSprite("Window", glow, {22, 28}, {h.x + side * h.width / 4, base + h.height * 0.65f}, {2.2f, 1.7f, 0.7f, 1}, nullptr);
    }
    auto* mesh = world().CreateObject("Roofs", sceneObject())->AddComponent<MeshRenderer>();
    // One colour per corner; the count must be taken before the corners are moved into the mesh.
    std::vector<Color> roofColors(roofCorners.size(), {0.22f, 0.14f, 0.16f, 1});
    mesh->SetMesh(std::move(roofCorners), std::move(roofColors), std::move(roofs));
    mesh->set_material(lit);
}

void LoginStage::AddSparks() {
    if (!sparkTarget) return;
    SceneObject* target = sparkTarget->sceneObject();
    // The sparks become a sibling of the button, so its local position means the same place for
    // them.
    SceneObject* sparks = world().CreateObject("Sparks", target->parent());
    sparks->set_localPosition(target->localPosition());
    auto* particles = sparks->AddComponent<ParticleRenderer>();
    particles->rate = 80;
    particles->lifetime = 1.4f;
    particles->emitBox = {float(sparkTarget->width()) * 0.9f, float(sparkTarget->height()) * 0.6f};
    // The lowest upward speed is above zero, so every spark rises, while the sideways range is
    // even about zero.
    particles->velocityMin = {-12, 18};
    particles->velocityMax = {12, 46};
    particles->startSize = 24;
    particles->endSize = 5;
    particles->startColor = {1, 1, 0.92f, 1};
    particles->endColor = {1, 0.7f, 0.3f, 0};
    particles->seed = 20;
    auto* follow = sparks->AddComponent<UIEffectRenderQueue>();
    follow->targetWidget = sparkTarget;
}

void LoginStage::Update() {
    if (!sky_ || !camera_) return;
    const Texture* picture = sky_->sprite().get();
    const ScreenState& screen = world().screen();
    const float viewHeight = 2 * kViewHalfHeight;
    // A screen side of 0 counts as 1, which avoids a division by zero.
    const float viewWidth = viewHeight * float(std::max(screen.width, 1)) / float(std::max(screen.height, 1));
    // The larger scale wins, so the picture covers both directions and overflows one. With a 1920
    // x 1080 screen the view is 1280 x 720; a 1024 x 1024 picture scales by 1.25 to 1280 x 1280.
    const float scale = std::max(viewWidth / float(picture->width()), viewHeight / float(picture->height()));
    sky_->set_size({std::ceil(float(picture->width()) * scale), std::ceil(float(picture->height()) * scale)});
}

}  // namespace prelude::demo
