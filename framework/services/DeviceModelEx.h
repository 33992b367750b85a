#pragma once
#include <cstdint>
#include <memory>

#include "engine/java/JavaObject.h"

namespace prelude {

// Probes of the Android device, made through Java: total memory, free storage and whether the
// game runs in an emulator.
class DeviceModelEx {
public:
    // Megabytes, from the first line of /proc/meminfo; the engine's own figure when that fails.
    static std::int32_t GetTotalMemory();
    // Bytes free, clamped to 2147483647. A Java failure passes to the caller.
    static std::int32_t GetFreeDiskSpace();
    // Worked out on the first call and remembered for the rest of the run.
    static bool IsRunAndroidSimulator();

    // Back to the state at start: verdict unknown, Java class not looked up.
    static void Reset();

private:
    static std::shared_ptr<JavaClass> pluginLoader;
    static std::int32_t _isRunAndroidSimulator;  // -1 not known yet, 0 no, 1 yes
};

}  // namespace prelude
