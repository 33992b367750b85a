#include "tests/harness/Harness.h"

#include <fstream>

#include "engine/core/BackgroundJobs.h"
#include "engine/core/EventLog.h"
#include "engine/core/StaticState.h"
#include "engine/json/JsonWriter.h"

namespace prelude::test {

namespace {

// The longest a settled frame waits for the jobs in flight: far beyond a flush on a busy disk.
constexpr double kSettleSeconds = 60;

}  // namespace

Harness::Harness(HarnessOptions options) {
    ResetStaticState();
    Log::StartCapture();
    Log::SetConsoleLevel(LogLevel::Warning);
    WorldOptions w;
    w.clock = std::make_unique<FastClock>(options.step);
    w.packagePath = options.packagePath.empty() ? temp_ / "package" : options.packagePath;
    w.persistentDataPath = options.dataPath.empty() ? temp_ / "data" : options.dataPath;
    w.platform = options.platform;
    std::filesystem::create_directories(w.packagePath);
    std::filesystem::create_directories(w.persistentDataPath);
    world_ = std::make_unique<World>(std::move(w));
}

Harness::~Harness() {
    // The world goes first, while the static state its teardown may use is still intact.
    world_.reset();
    ResetStaticState();
}

void Harness::Step(int frames) {
    for (int i = 0; i < frames; ++i) world_->Step();
}

bool Harness::RunUntil(const std::function<bool()>& condition, int maxFrames) {
    return world_->RunUntil(condition, maxFrames);
}

void Harness::StepSettled(int frames) {
    for (int i = 0; i < frames; ++i) {
        world_->Step();
        BackgroundJobs::WaitUntilIdle(kSettleSeconds);
    }
}

bool Harness::RunUntilSettled(const std::function<bool()>& condition, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (condition()) return true;
        if (world_->application().quitRequested) return false;
        StepSettled();
    }
    return condition();
}

std::vector<Json> Harness::Events(const std::string& kind) const {
    std::vector<Json> out;
    // An entry without an "event" field reads as an empty kind instead of throwing.
    for (auto& e : world_->events().emitted())
        if (e.value("event", "") == kind) out.push_back(e);
    return out;
}

void Harness::WritePackageFile(const std::string& relative, const std::string& content) {
    auto file = packagePath() / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
}

}  // namespace prelude::test
