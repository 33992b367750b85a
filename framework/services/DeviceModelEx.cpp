/*
 * Answers three questions about the device by calling Java classes and reading files under /proc.
 * Memory and emulator probes catch their own failures and fall back on the device profile from
 * AndroidHost, while the disk probe lets them through. The emulator verdict and the Java class for
 * disk space are kept in statics, which Reset() clears.
 */
#include "framework/services/DeviceModelEx.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/StaticState.h"
#include "engine/java/android/AndroidHost.h"

namespace prelude {

std::shared_ptr<JavaClass> DeviceModelEx::pluginLoader;
std::int32_t DeviceModelEx::_isRunAndroidSimulator = -1;

namespace {

StaticReset reset([] { DeviceModelEx::Reset(); });

constexpr std::int32_t kReaderBuffer = 2048;

// Every line of a device file, read through Java; the reader is closed on every way out.
std::vector<std::string> ReadLines(const std::string& path, std::size_t maxLines) {
    // Built outside the try block: if the file cannot be opened, the exception goes straight to
    // the caller and there is no reader to close.
    JavaObject reader = JavaObject::New("java.io.BufferedReader", JavaObject::New("java.io.FileReader", path), kReaderBuffer);
    std::vector<std::string> lines;
    try {
        while (lines.size() < maxLines) {
            auto line = reader.Call<std::optional<std::string>>("readLine");
            // readLine gives null at the end of the file, whereas a blank line arrives as an empty
            // string and is kept.
            if (!line) break;
            lines.push_back(std::move(*line));
        }
    } catch (...) {
        // A failure to close is swallowed here so that the caller receives the original exception.
        try {
            reader.Call<void>("close");
        } catch (const JavaException&) {
        }
        throw;
    }
    reader.Call<void>("close");
    return lines;
}

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// Thrown for unusable file contents, so that GetTotalMemory() takes the same fallback for them as
// for a failed read.
struct ProbeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace

void DeviceModelEx::Reset() {
    pluginLoader.reset();
    _isRunAndroidSimulator = -1;
}

std::int32_t DeviceModelEx::GetTotalMemory() {
    try {
        auto lines = ReadLines("/proc/meminfo", 1);
        if (lines.empty()) throw ProbeError("/proc/meminfo is empty");
        const std::string& line = lines.front();
        auto at = line.find("MemTotal:");
        if (at == std::string::npos) throw ProbeError("no MemTotal: in '" + line + "'");
        auto digits = line.find_first_of("0123456789", at);
        if (digits == std::string::npos) throw ProbeError("no number after MemTotal: in '" + line + "'");
        auto end = line.find_first_not_of("0123456789", digits);
        if (end == std::string::npos) end = line.size();
        // "MemTotal: 3883548 kB" yields 3883548, and the integer division by 1024 gives 3792. A
        // number above 2147483647 makes from_chars report an error, which leads to the fallback.
        std::int32_t kilobytes = 0;
        auto [ptr, ec] = std::from_chars(line.data() + digits, line.data() + end, kilobytes);
        if (ec != std::errc()) throw ProbeError("'" + line.substr(digits, end - digits) + "' is not a 32-bit number");
        return kilobytes / 1024;
    } catch (const std::exception& e) {
        DeviceProfile device = AndroidHost::device();
        // The fallback figure is returned either way; in the editor it is just not logged as an
        // error.
        if (!device.isEditor) Log::Error(std::string("GetTotalMemory 获取内存失败:") + e.what());
        return device.systemMemorySize;
    }
}

std::int32_t DeviceModelEx::GetFreeDiskSpace() {
    if (!pluginLoader) pluginLoader = std::make_shared<JavaClass>(AndroidHost::DiskSpaceClass);
    std::int64_t bytes = pluginLoader->CallStatic<std::int64_t>("GetFreeDiskSpace");
    // 3 GiB free is 3221225472 bytes, too large for the 32-bit result, so 2147483647 is returned;
    // callers cannot tell larger amounts apart.
    return bytes < 2147483648LL ? static_cast<std::int32_t>(bytes) : 2147483647;
}

bool DeviceModelEx::IsRunAndroidSimulator() {
    if (_isRunAndroidSimulator != -1) return _isRunAndroidSimulator == 1;
    // Stored before probing so that each plain "return false" below already has its verdict
    // remembered; only the emulator paths overwrite it.
    _isRunAndroidSimulator = 0;
    auto emulator = [] {
        _isRunAndroidSimulator = 1;
        return true;
    };
    // The probes run in order and the first decisive one ends the search, so an mmcblk0 entry
    // outweighs every later sign of an emulator.
    try {
        // A built-in eMMC card: real hardware.
        for (auto& line : ReadLines("/proc/diskstats", SIZE_MAX))
            if (line.find("mmcblk0") != std::string::npos) return false;

        if (Lower(AndroidHost::device().processorType).find("intel x86") != std::string::npos) return emulator();

        JavaObject activity = JavaClass(AndroidHost::PlayerClass).GetStatic<JavaObject>("currentActivity");
        JavaObject packageManager = activity.Call<JavaObject>("getPackageManager");
        // A device that reports no camera flash is taken for an emulator.
        if (!packageManager.Call<bool>("hasSystemFeature", std::string("android.hardware.camera.flash"))) return emulator();

        auto hardware = JavaClass("android.os.SystemProperties").CallStatic<std::optional<std::string>>("get", std::string("ro.hardware"));
        // Without a hardware name there is nothing to match, and the device counts as real.
        if (!hardware || hardware->empty()) return false;
        std::string h = Lower(*hardware);
        // The length test comes first because size() - 3 would wrap around for shorter names.
        bool endsX86 = h.size() >= 3 && h.compare(h.size() - 3, 3, "x86") == 0;
        if (h.find("ttvm") != std::string::npos || h.find("nox") != std::string::npos || h.find("_x86") != std::string::npos || endsX86)
            return emulator();
        return false;
    } catch (const std::exception& e) {
        Log::Error(std::string("IsRunAndroidSimulator: ") + e.what());
        DeviceProfile device = AndroidHost::device();
        // When a probe fails, only a device with both gyroscope and vibration counts as real. This
        // verdict is remembered as well, so the probes are not tried again until Reset().
        if (device.supportsGyroscope && device.supportsVibration) {
            _isRunAndroidSimulator = 0;
            return false;
        }
        return emulator();
    }
}

}  // namespace prelude
