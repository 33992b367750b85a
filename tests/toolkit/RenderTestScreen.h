/*
 * Builds a small UI scene whose frame can be drawn in two ways, so that a test can compare them.
 * Constructing a Screen fills the world with widgets over generated pictures and steps it once; a
 * test may then change the widgets through the public pointers, which do not own them. Render goes
 * through the world's installed UI system, while Fresh makes its own draw list and renderer for
 * the same state and so uses nothing they kept from earlier frames.
 */
#pragma once
#include <algorithm>
#include <memory>

#include "tests/harness/Harness.h"
#include "tests/toolkit/UITestScene.h"
#include "toolkit/render/DrawList.h"
#include "toolkit/render/UIRenderer.h"
#include "toolkit/widgets/UILabel.h"
#include "toolkit/widgets/UIProgressBar.h"
#include "toolkit/widgets/UISprite.h"
#include "toolkit/widgets/UITexture.h"

namespace prelude::test {

// A picture with a soft alpha ramp, so blending and sampling both show in the pixels.
inline std::shared_ptr<Texture> Ramp(int w, int h, std::uint32_t rgb) {
    // The colour moves up a byte to leave the lowest for alpha, which runs from 128 at the left
    // edge to 255 at the right: for a width of 32, 128 + 31 * 127 / 31. A width of 1 divides by 1
    // instead of 0 and gives 128.
    Image image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.SetPixel(x, y, rgb << 8 | std::uint32_t(128 + (x * 127) / std::max(1, w - 1)));
    return Texture::FromImage(std::move(image));
}

inline std::shared_ptr<Texture> Opaque(int w, int h, std::uint32_t rgba) { return Texture::FromImage(Image(w, h, rgba)); }

// A small screen with one widget of every kind, some overlapping, in two panels, and what its
// frame is drawn from nothing.
struct Screen {
    // Declared first because the scene below is built on its world.
    Harness h;
    UITestScene ui{h.world(), 640, 360};
    UIPanel* front = nullptr;
    UITexture* background = nullptr;
    UITexture* picture = nullptr;
    UISprite* solid = nullptr;
    UISprite* sliced = nullptr;
    UISprite* bar = nullptr;
    UIProgressBar* progress = nullptr;
    UILabel* label = nullptr;
    std::shared_ptr<Material> material = Material::Create(Ramp(32, 32, 0x40c0ff), {1, 1, 1, 1});

    Screen() {
        auto* back = ui.Add<UIPanel>("Back");
        background = ui.Add<UITexture>("Background", back->sceneObject());
        background->set_mainTexture(Opaque(1280, 720, 0x203040ff));
        background->SetDimensions(1280, 720);
        front = ui.Add<UIPanel>("Front", nullptr, 1);
        picture = ui.Add<UITexture>("Picture", front->sceneObject(), 1, {-300, 120, 0});
        picture->set_material(material);
        picture->SetDimensions(160, 120);
        solid = ui.Add<UISprite>("Solid", front->sceneObject(), 2, {-220, 80, 0});
        solid->set_color({0.9f, 0.2f, 0.1f, 0.6f});
        solid->SetDimensions(120, 90);
        sliced = ui.Add<UISprite>("Sliced", front->sceneObject(), 3, {200, 100, 0});
        sliced->set_texture(Ramp(24, 24, 0xffe080));
        sliced->set_type(UISprite::Type::Sliced);
        sliced->set_border({6, 6, 6, 6});
        sliced->SetDimensions(200, 140);
        bar = ui.Add<UISprite>("Bar", front->sceneObject(), 4, {0, -200, 0});
        bar->set_texture(Ramp(40, 22, 0x80ff80));
        bar->SetDimensions(900, 30);
        progress = bar->sceneObject()->AddComponent<UIProgressBar>();
        progress->foregroundWidget = bar;
        progress->set_value(0.3f);
        label = ui.Add<UILabel>("Label", front->sceneObject(), 5, {0, -40, 0});
        label->set_text("Loading 正在加载 [ffcc00]12%[-]");
        label->set_fontSize(28);
        label->set_overflowMethod(UILabel::Overflow::ResizeFreely);
        // One frame, so that the widgets are laid out before the first drawing.
        h.Step();
    }

    // Gives a reference, so a test that compares two frames copies the first.
    const Image& Render() { return UISystem::Find(h.world())->Render(); }

    // What drawing the present state from nothing gives.
    Image Fresh() {
        DrawList list = DrawList::Build(h.world(), false);
        Image target(h.world().screen().width, h.world().screen().height);
        UIRenderer renderer;
        renderer.Render(list, target, {0, 0, 0, 1});
        return target;
    }
};

}  // namespace prelude::test
