#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "engine/java/JavaObject.h"

namespace prelude {

class World;

// What the engine knows of the device it runs on, apart from Java: its processor, memory and
// sensors. On the desktop these are this machine's, with no gyroscope and no vibration.
struct DeviceProfile {
    std::string processorType;
    int processorCount = 0;
    int processorFrequency = 0;  // MHz; 0 when the machine does not tell
    int systemMemorySize = 0;    // megabytes
    // The maker's name of the device ("Xiaomi MI 8"; a desktop's board as its firmware names it).
    std::string deviceModel;
    bool supportsGyroscope = false;
    bool supportsVibration = false;
    bool isEditor = false;
    // The graphics chip the engine reports on the Android profile.
    std::string graphicsDeviceName;

    static DeviceProfile OfThisMachine();
};

struct AndroidHostOptions {
    // Device paths that the file readers open from another file ("/proc/meminfo" -> a fixture).
    // Other paths are opened as they are.
    std::map<std::string, std::filesystem::path> files;
    // What android.os.SystemProperties answers; a missing key answers "".
    std::map<std::string, std::string> systemProperties;
    // The features the package manager's hasSystemFeature reports ("android.hardware.camera.flash").
    std::set<std::string> systemFeatures;
    // A fixed answer of DiskSpace.GetFreeDiskSpace; without it, the free space of the file
    // system that holds the data folder.
    std::optional<std::int64_t> freeDiskSpace;
    // Where that free space is measured; the world's persistent data folder when empty.
    std::filesystem::path dataFolder;
    DeviceProfile device = DeviceProfile::OfThisMachine();
};

// The phone's Java side on a desktop: the player class and its current activity, the package
// manager, file readers, system properties and the free-disk-space class. Other layers add
// their own Java methods to the activity (the publisher SDK lives there).
class AndroidHost {
public:
    // The engine's player class; its static field "currentActivity" is the activity.
    static constexpr const char* PlayerClass = "org.prelude.player.PreludePlayer";
    static constexpr const char* ActivityClass = "org.prelude.player.PreludeActivity";
    static constexpr const char* DiskSpaceClass = "com.plenmarsh.coreextends.DiskSpace";

    // Loads the classes and attaches Java messages to `world`. A second install replaces the
    // first, activity included.
    static void Install(World& world, AndroidHostOptions options = {});
    static bool Installed();

    // The current activity's host object, for adding methods. Throws std::logic_error when the
    // host is not installed.
    static HostObject& activity();
    // The installed options (tests change them between calls).
    static AndroidHostOptions& options();
    // The installed device profile, or this machine's when no host is installed.
    static DeviceProfile device();
};

}  // namespace prelude
