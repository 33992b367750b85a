#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "engine/java/JavaObject.h"
#include "engine/java/android/AndroidHost.h"
#include "framework/services/DeviceModelEx.h"
#include "tests/harness/Harness.h"

using namespace prelude;
using prelude::test::Harness;

namespace {

constexpr const char* kWithMmc = "   8       0 sda 1 2 3\n 179       0 mmcblk0 4 5 6\n";
constexpr const char* kWithoutMmc = "   8       0 sda 1 2 3\n 259       0 nvme0n1 4 5 6\n";

// A phone whose device files are fixtures in the test's folder; a null text leaves the file missing.
struct Phone {
    Harness h;
    AndroidHostOptions options;
    Phone() {
        options.device.processorType = "ARMv8 Processor rev 1 (v8l)";
        options.device.systemMemorySize = 1234;
    }
    void File(const std::string& devicePath, const char* text) {
        auto fixture = h.temp() / ("fixture" + std::to_string(options.files.size()));
        if (text) h.temp().Write(fixture.filename().string(), text);
        options.files[devicePath] = fixture;
    }
    void Install() { AndroidHost::Install(h.world(), options); }
};

bool LoggedError(const std::string& start) {
    for (auto& line : Log::Captured())
        if (line.level == LogLevel::Error && line.text.rfind(start, 0) == 0) return true;
    return false;
}

}  // namespace

TEST(DeviceModelEx, TotalMemoryFromTheFirstLineOfMeminfoElseTheEngineFigure) {
    struct Row {
        const char* meminfo;
        bool editor;
        int megabytes;
        bool logged;
    };
    const Row rows[] = {
        {"MemTotal:        3882532 kB\nMemFree: 1 kB\n", false, 3791, false},
        {"MemTotal: 1023 kB", false, 0, false},
        {"MemFree:  5 kB\nMemTotal: 3882532 kB\n", false, 1234, true},
        {"MemTotal: kB\n", false, 1234, true},
        {"MemTotal: 99999999999 kB\n", false, 1234, true},
        {"", false, 1234, true},
        {nullptr, false, 1234, true},
        {nullptr, true, 1234, false},
    };
    for (auto& row : rows) {
        Phone p;
        p.File("/proc/meminfo", row.meminfo);
        p.options.device.isEditor = row.editor;
        p.Install();
        EXPECT_EQ(DeviceModelEx::GetTotalMemory(), row.megabytes) << (row.meminfo ? row.meminfo : "(missing)");
        EXPECT_EQ(LoggedError("GetTotalMemory 获取内存失败:"), row.logged) << (row.meminfo ? row.meminfo : "(missing)");
    }
}

TEST(DeviceModelEx, FreeDiskSpaceIsClampedTo32Bits) {
    const std::pair<std::int64_t, std::int32_t> rows[] = {
        {0, 0}, {1000, 1000}, {2147483647, 2147483647}, {2147483648LL, 2147483647}, {5000000000LL, 2147483647}};
    for (auto [answered, reported] : rows) {
        Phone p;
        p.options.freeDiskSpace = answered;
        p.Install();
        EXPECT_EQ(DeviceModelEx::GetFreeDiskSpace(), reported) << answered;
    }
    Phone real;
    real.Install();
    std::int64_t free = std::filesystem::space(real.h.dataPath()).available;
    std::int64_t expected = std::min<std::int64_t>(free, 2147483647);
    EXPECT_NEAR(double(DeviceModelEx::GetFreeDiskSpace()), double(expected), double(64 << 20));
}

TEST(DeviceModelEx, FreeDiskSpaceLetsAJavaFailurePass) {
    Harness h;
    EXPECT_THROW(DeviceModelEx::GetFreeDiskSpace(), JavaException) << "the class is not there";
}

TEST(DeviceModelEx, EmulatorVerdict) {
    struct Row {
        const char* what;
        const char* diskstats;
        const char* processor;
        bool flash;
        const char* hardware;  // null: no such property
        bool gyroAndVibration;
        bool emulator;
    };
    const Row rows[] = {
        {"mmcblk0 decides before anything else", kWithMmc, "Intel x86 Atom", false, "nox", false, false},
        {"ARM with a flash, qcom", kWithoutMmc, "ARMv8", true, "qcom", false, false},
        {"ro.hardware nox", kWithoutMmc, "ARMv8", true, "nox", false, true},
        {"ro.hardware ends with x86", kWithoutMmc, "ARMv8", true, "vbox86", false, true},
        {"ro.hardware with _x86", kWithoutMmc, "ARMv8", true, "goldfish_x86_64", false, true},
        {"ro.hardware ttVM, any case", kWithoutMmc, "ARMv8", true, "TTVM_Hdragon", false, true},
        {"no ro.hardware", kWithoutMmc, "ARMv8", true, nullptr, false, false},
        {"no camera flash", kWithoutMmc, "ARMv8", false, "qcom", true, true},
        {"an Intel x86 processor", kWithoutMmc, "Genuine Intel x86 Atom", true, "qcom", true, true},
        {"probe failure on a phone with gyroscope and vibration", nullptr, "ARMv8", true, "qcom", true, false},
        {"probe failure without them", nullptr, "ARMv8", true, "qcom", false, true},
    };
    for (auto& row : rows) {
        Phone p;
        p.File("/proc/diskstats", row.diskstats);
        p.options.device.processorType = row.processor;
        p.options.device.supportsGyroscope = p.options.device.supportsVibration = row.gyroAndVibration;
        if (row.flash) p.options.systemFeatures.insert("android.hardware.camera.flash");
        if (row.hardware) p.options.systemProperties["ro.hardware"] = row.hardware;
        p.Install();
        EXPECT_EQ(DeviceModelEx::IsRunAndroidSimulator(), row.emulator) << row.what;
    }
}

TEST(DeviceModelEx, TheVerdictIsRememberedWithoutAskingJavaAgain) {
    for (bool first : {false, true}) {
        Phone p;
        p.File("/proc/diskstats", first ? kWithoutMmc : kWithMmc);
        p.Install();
        ASSERT_EQ(DeviceModelEx::IsRunAndroidSimulator(), first) << "no flash: emulator; mmcblk0: device";
        // Now the probes would answer the other way, or fail.
        AndroidHost::options().files["/proc/diskstats"] = first ? p.h.temp() / "fixture0" : p.h.temp() / "missing";
        AndroidHost::options().systemFeatures.insert("android.hardware.camera.flash");
        p.h.temp().Write("fixture0", kWithMmc);
        EXPECT_EQ(DeviceModelEx::IsRunAndroidSimulator(), first);
        EXPECT_EQ(DeviceModelEx::IsRunAndroidSimulator(), first);
    }
}
