#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/json/JsonFwd.h"
#include "tests/support/TempDir.h"

namespace prelude::test {

struct HarnessOptions {
    std::filesystem::path packagePath;  // empty: a fresh empty package in the temp folder
    std::filesystem::path dataPath;     // empty: a fresh data folder in the temp folder
    Platform platform = Platform::Desktop;
    double step = 1.0 / 60.0;
};

// A fresh world on the fast clock, with clean process-wide state and log capture.
class Harness {
public:
    explicit Harness(HarnessOptions options = {});
    ~Harness();

    World& world() { return *world_; }
    const TempDir& temp() const { return temp_; }
    std::filesystem::path packagePath() const { return world_->application().packagePath; }
    std::filesystem::path dataPath() const { return world_->application().persistentDataPath; }

    void Step(int frames = 1);
    // Steps until `condition` holds; false when it did not within maxFrames.
    bool RunUntil(const std::function<bool()>& condition, int maxFrames = 100000);
    // As Step and RunUntil, and after each frame waits until no background job runs (the file
    // reads, hashes and writes that frame tasks await), so that what a number of frames brings
    // does not depend on how busy the machine is. Not for a test that holds a job on purpose.
    void StepSettled(int frames = 1);
    bool RunUntilSettled(const std::function<bool()>& condition, int maxFrames = 100000);
    double time() const { return world_->time().time; }
    std::int64_t frame() const { return world_->time().frameCount; }

    // The events emitted so far whose "event" is `kind`, in order.
    std::vector<Json> Events(const std::string& kind) const;

    // Writes a file into the package (for scenes, templates, resources).
    void WritePackageFile(const std::string& relative, const std::string& content);

private:
    TempDir temp_;
    std::unique_ptr<World> world_;
};

}  // namespace prelude::test
