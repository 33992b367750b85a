// Drawing a full loading-screen-like UI in software, against the floor of any renderer: clearing
// the framebuffer and copying a full-screen picture into it. Reported as floor_ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

#include "engine/core/World.h"
#include "engine/image/Texture.h"
#include "toolkit/Registration.h"
#include "toolkit/UISystem.h"
#include "toolkit/core/UIPanel.h"
#include "toolkit/core/UIRoot.h"
#include "toolkit/widgets/UILabel.h"
#include "toolkit/widgets/UISprite.h"
#include "toolkit/widgets/UITexture.h"

using namespace prelude;

namespace {

constexpr int kWidth = 1280, kHeight = 720;

Image Picture(int w, int h) {
    Image image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.SetPixel(x, y, std::uint32_t(x & 255) << 24 | std::uint32_t(y & 255) << 16 | 0x8080ffu);
    return image;
}

// The floor: what any frame costs at least.
void FillAndCopy(Image& target, const Image& picture) {
    target.Fill(0x000000ffu);
    std::memcpy(target.data(), picture.data(), picture.byteSize());
}

struct Screen {
    World world;
    UISystem* ui = nullptr;
    Image picture = Picture(kWidth, kHeight);

    Screen() {
        RegisterToolkitComponents();
        world.screen().width = kWidth;
        world.screen().height = kHeight;
        SceneObject* root = world.CreateObject("UI Root");
        root->AddComponent<UIRoot>();
        auto add = [&](auto* widget, float x, float y, int w, int h, int depth) {
            widget->SetDimensions(w, h);
            widget->set_depth(depth);
            widget->sceneObject()->set_localPosition({x, y, 0});
            return widget;
        };
        SceneObject* back = world.CreateObject("Background", root);
        back->AddComponent<UIPanel>();
        // A background authored smaller than the screen, so it is scaled like on a phone.
        add(back->AddComponent<UITexture>(), 0, 0, kWidth, kHeight, 0)->set_mainTexture(Texture::FromImage(Picture(1024, 576)));

        SceneObject* panel = world.CreateObject("Panel", root);
        panel->AddComponent<UIPanel>()->set_depth(1);
        auto frame = Texture::FromImage(Picture(32, 32));
        auto icon = Texture::FromImage(Picture(64, 64));
        for (int i = 0; i < 47; ++i) {
            SceneObject* o = world.CreateObject("W" + std::to_string(i), panel);
            float x = float(-560 + (i % 10) * 120), y = float(250 - (i / 10) * 110);
            if (i % 3 == 0) {
                auto* s = add(o->AddComponent<UISprite>(), x, y, 100, 80, i);
                s->set_color({0.2f, 0.3f, 0.5f, 0.8f});
            } else if (i % 3 == 1) {
                auto* s = add(o->AddComponent<UISprite>(), x, y, 110, 90, i);
                s->set_texture(frame);
                s->set_type(UISprite::Type::Sliced);
                s->set_border({8, 8, 8, 8});
            } else {
                add(o->AddComponent<UITexture>(), x, y, 64, 64, i)->set_mainTexture(icon);
            }
        }
        const char* texts[] = {"正在加载资源 Loading resources 12.50 MB / 100.0 MB",
                               "提示：[ffcc00]每日登录[-]可以获得奖励 Daily login rewards",
                               "下载中 Downloading 45% [66ccff]请稍候[-] please wait"};
        for (int i = 0; i < 3; ++i) {
            SceneObject* o = world.CreateObject("Label" + std::to_string(i), panel);
            auto* label = add(o->AddComponent<UILabel>(), 0, float(-200 - i * 50), 1000, 44, 100 + i);
            label->set_text(texts[i]);
            label->set_fontSize(28);
        }
        ui = &UISystem::Install(world);
        world.Step();
        ui->Render();  // glyphs rasterised once, as after the first frame
    }
};

double SecondsPerFloor(const Image& picture) {
    Image target(kWidth, kHeight);
    constexpr int kRounds = 50;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRounds; ++i) {
        FillAndCopy(target, picture);
        benchmark::DoNotOptimize(target.data());
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kRounds;
}

void BM_FillAndCopy(benchmark::State& state) {
    Image picture = Picture(kWidth, kHeight);
    Image target(kWidth, kHeight);
    for (auto _ : state) {
        FillAndCopy(target, picture);
        benchmark::DoNotOptimize(target.data());
    }
}
BENCHMARK(BM_FillAndCopy)->Unit(benchmark::kMillisecond);

void BM_RenderScreen(benchmark::State& state) {
    Screen screen;
    double floor = SecondsPerFloor(screen.picture);
    auto start = std::chrono::steady_clock::now();
    std::int64_t frames = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(screen.ui->Render().data());
        ++frames;
    }
    double perFrame = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / double(frames);
    state.counters["floor_ratio"] = perFrame / floor;
    state.counters["widgets"] = double(DrawList::Build(screen.world, false).items().size());
}
BENCHMARK(BM_RenderScreen)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
