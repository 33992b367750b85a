// Drawing a loading-screen-like UI in software, against the floor of any renderer (filling the
// framebuffer and copying a full-screen picture into it, AgainstFloor.h): the whole screen drawn,
// a still frame (a cache hit: the draw list kept, nothing changed, nothing drawn) and a frame where
// one label changes.
//
// Frame cost against the number of widgets and of panels: one headless frame (layout, anchors,
// draw order and draw calls) of N widgets, against the same frame of N plain objects whose
// component has the same late-update hook (object_ratio); and 5,000 widgets spread over more and
// more panels, against the same widgets in one panel (one_panel_ratio).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

#include "engine/core/World.h"
#include "engine/image/Texture.h"
#include "toolkit/Registration.h"
#include "toolkit/UISystem.h"
#include "toolkit/core/UIPanel.h"
#include "toolkit/core/UIRoot.h"
#include "toolkit/render/DrawListCache.h"
#include "toolkit/render/UIRenderer.h"
#include "bench/toolkit/AgainstFloor.h"
#include "toolkit/widgets/UILabel.h"
#include "toolkit/widgets/UISprite.h"
#include "toolkit/widgets/UITexture.h"

using namespace prelude;

namespace {

constexpr int kWidth = 1280, kHeight = 720;

struct Screen {
    World world;
    UISystem* ui = nullptr;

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
        add(back->AddComponent<UITexture>(), 0, 0, kWidth, kHeight, 0)->set_mainTexture(Texture::FromImage(bench::FloorPicture(1024, 576)));

        SceneObject* panel = world.CreateObject("Panel", root);
        panel->AddComponent<UIPanel>()->set_depth(1);
        auto frame = Texture::FromImage(bench::FloorPicture(32, 32));
        auto icon = Texture::FromImage(bench::FloorPicture(64, 64));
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

void BM_FillAndCopy(benchmark::State& state) {
    Image picture = bench::FloorPicture(kWidth, kHeight), target(kWidth, kHeight);
    for (auto _ : state) bench::FillAndCopy(target, picture);
}
BENCHMARK(BM_FillAndCopy)->Unit(benchmark::kMillisecond);

void BM_RenderScreen(benchmark::State& state) {
    Screen screen;
    DrawList list = DrawList::Build(screen.world);
    Image target(kWidth, kHeight);
    UIRenderer renderer;
    bench::AgainstFloor(state, kWidth, kHeight, [&] {
        renderer.Invalidate();
        renderer.Render(list, target, {0, 0, 0, 1});
        benchmark::DoNotOptimize(target.data());
    });
    state.counters["widgets"] = double(list.items().size());
}
BENCHMARK(BM_RenderScreen)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_RenderStillScreenCacheHit(benchmark::State& state) {
    Screen screen;
    DrawListCache lists;
    Image target(kWidth, kHeight);
    UIRenderer renderer;
    renderer.Render(lists.Get(screen.world), target, {0, 0, 0, 1});
    bool drew = false;
    bench::StillAgainstFloor(state, kWidth, kHeight, [&] { drew |= !renderer.Render(lists.Get(screen.world), target, {0, 0, 0, 1}).empty(); });
    if (drew) state.SkipWithError("the still screen drew: this is no longer a cache hit");
    state.SetLabel("cache hit: list kept, nothing drawn");
}
BENCHMARK(BM_RenderStillScreenCacheHit)->Unit(benchmark::kMicrosecond);

void BM_RenderOneLabelChanging(benchmark::State& state) {
    Screen screen;
    auto* label = screen.world.FindObject("Label0")->GetComponent<UILabel>();
    int n = 0;
    bench::AgainstFloor(state, kWidth, kHeight, [&] {
        label->set_text("正在加载资源 Loading resources " + std::to_string(n++ % 100) + ".50 MB / 100.0 MB");
        benchmark::DoNotOptimize(screen.ui->Render().data());
    });
}
BENCHMARK(BM_RenderOneLabelChanging)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The late-update hook every widget has, on a plain component.
struct Plain : Component {
    int frames = 0;
    void LateUpdate() override { ++frames; }
};

struct Crowd {
    World world;

    // `widgets` small sprites spread over the screen in `panels` panels; without widgets, the same
    // number of plain objects.
    Crowd(int count, int panels, bool widgets) {
        RegisterToolkitComponents();
        world.screen().width = kWidth;
        world.screen().height = kHeight;
        SceneObject* root = world.CreateObject("UI Root");
        root->AddComponent<UIRoot>();
        std::vector<SceneObject*> groups;
        for (int p = 0; p < panels; ++p) {
            groups.push_back(world.CreateObject("Panel" + std::to_string(p), root));
            if (widgets) groups.back()->AddComponent<UIPanel>()->set_depth(p % 7);
        }
        for (int i = 0; i < count; ++i) {
            SceneObject* o = world.CreateObject("W", groups[std::size_t(i % panels)]);
            o->set_localPosition({float(i % 64) * 20 - 640, float(i / 64 % 36) * 20 - 360, 0});
            if (!widgets) {
                o->AddComponent<Plain>();
                continue;
            }
            auto* s = o->AddComponent<UISprite>();
            s->SetDimensions(16, 16);
            s->set_depth(i % 5);
            s->set_color({0.2f, 0.3f, 0.5f, 0.8f});
        }
        UISystem::Install(world);
        world.Step();
    }
};

double SecondsPerFrame(World& world) {
    constexpr int kFrames = 50;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kFrames; ++i) world.Step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kFrames;
}

// The baseline world is made, measured and gone before the measured one is made: one world is
// current at a time.
void Frames(benchmark::State& state, double baseline, Crowd& crowd, const char* ratioName) {
    auto start = std::chrono::steady_clock::now();
    std::int64_t frames = 0;
    for (auto _ : state) {
        crowd.world.Step();
        ++frames;
    }
    double perFrame = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / double(frames);
    state.counters[ratioName] = perFrame / baseline;
    state.counters["ns_per_widget"] = perFrame * 1e9 / double(state.range(0));
}

double SecondsPerFrameOf(int count, int panels, bool widgets) {
    Crowd crowd(count, panels, widgets);
    return SecondsPerFrame(crowd.world);
}

void BM_FrameWidgets(benchmark::State& state) {
    const int n = int(state.range(0));
    const double plain = SecondsPerFrameOf(n, 10, false);
    Crowd crowd(n, 10, true);
    Frames(state, plain, crowd, "object_ratio");
}
BENCHMARK(BM_FrameWidgets)->Arg(50)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond);

void BM_FramePanels(benchmark::State& state) {
    constexpr int kWidgets = 5000;
    const double onePanel = SecondsPerFrameOf(kWidgets, 1, true);
    Crowd crowd(kWidgets, int(state.range(1)), true);
    Frames(state, onePanel, crowd, "one_panel_ratio");
}
BENCHMARK(BM_FramePanels)->Args({5000, 1})->Args({5000, 100})->Args({5000, 1000})->Args({5000, 5000})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
