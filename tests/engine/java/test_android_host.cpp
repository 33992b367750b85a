#include <gtest/gtest.h>

#include <filesystem>

#include "engine/java/JavaObject.h"
#include "engine/java/android/AndroidHost.h"
#include "tests/harness/Harness.h"

using namespace prelude;
using prelude::test::Harness;

namespace {

// The buffer size is passed as an int32_t because the Java constructor takes an int. A missing
// file already fails in the inner FileReader.
JavaObject OpenReader(const std::string& path) {
    return JavaObject::New("java.io.BufferedReader", JavaObject::New("java.io.FileReader", path), std::int32_t(2048));
}

// Returns the exception text so that a test can compare it in one line. When nothing is thrown,
// the placeholder makes that comparison fail with a readable message. Exceptions of other types
// pass through to the test.
std::string ThrownText(const std::function<void()>& call) {
    try {
        call();
    } catch (const JavaException& e) {
        EXPECT_EQ(e.kind(), JavaErrorKind::Thrown);
        return e.what();
    }
    return "(nothing thrown)";
}

}  // namespace

TEST(AndroidHost, TheActivityIsThePlayerClassStaticField) {
    Harness h;
    EXPECT_THROW(JavaClass{AndroidHost::PlayerClass}, JavaException) << "no player class before the host is installed";
    AndroidHost::Install(h.world());
    auto activity = JavaClass(AndroidHost::PlayerClass).GetStatic<JavaObject>("currentActivity");
    // Comparing addresses proves that Java code gets the host's own activity and not a copy.
    EXPECT_EQ(activity.host(), &AndroidHost::activity());
    EXPECT_EQ(activity.className(), AndroidHost::ActivityClass);
}

TEST(AndroidHost, ReadersReadRealFilesLineByLineAndFixturesStandInForDevicePaths) {
    Harness h;
    // The three lines end in CRLF, LF and nothing at all; readLine must strip both endings and
    // still deliver the unfinished last line.
    auto fixture = h.temp().Write("meminfo", "MemTotal:  3882532 kB\r\nMemFree: 1 kB\nlast");
    AndroidHostOptions options;
    options.files["/proc/meminfo"] = fixture;
    AndroidHost::Install(h.world(), options);

    // Both rounds read the same file, once by its real path and once by the device path mapped to
    // it, so the mapping must not change the behaviour.
    for (const std::string& path : {fixture.string(), std::string("/proc/meminfo")}) {
        JavaObject reader = OpenReader(path);
        EXPECT_EQ(reader.Call<std::string>("readLine"), "MemTotal:  3882532 kB") << path;
        EXPECT_EQ(reader.Call<std::string>("readLine"), "MemFree: 1 kB");
        EXPECT_EQ(reader.Call<std::string>("readLine"), "last");
        // The optional separates Java's null from an empty string, which would mean a blank line.
        EXPECT_EQ(reader.Call<std::optional<std::string>>("readLine"), std::nullopt) << "null at the end";
        reader.Call("close");
        // Reading after close is an error, even though the reader was already at the end and would
        // otherwise keep answering null.
        EXPECT_EQ(ThrownText([&] { reader.Call<std::optional<std::string>>("readLine"); }), "java.io.IOException: Stream closed");
    }
    EXPECT_EQ(ThrownText([&] { OpenReader((h.temp() / "absent").string()); }),
              "java.io.FileNotFoundException: " + (h.temp() / "absent").string() + " (No such file or directory)");
    EXPECT_EQ(ThrownText([&] { OpenReader(h.temp().path().string()); }),
              "java.io.FileNotFoundException: " + h.temp().path().string() + " (Is a directory)");
    EXPECT_EQ(ThrownText([&] {
                  // The file itself opens, so the exception has to come from the BufferedReader's
                  // size check.
                  JavaObject::New("java.io.BufferedReader", JavaObject::New("java.io.FileReader", fixture.string()), std::int32_t(0));
              }),
              "java.lang.IllegalArgumentException: Buffer size <= 0");
}

TEST(AndroidHost, SystemPropertiesAndFeaturesAnswerAsConfigured) {
    Harness h;
    AndroidHostOptions options;
    options.systemProperties["ro.hardware"] = "qcom";
    options.systemFeatures.insert("android.hardware.camera.flash");
    AndroidHost::Install(h.world(), options);

    JavaClass properties("android.os.SystemProperties");
    EXPECT_EQ(properties.CallStatic<std::string>("get", "ro.hardware"), "qcom");
    // A property that is not set gives an empty string, or the caller's fallback when one is
    // passed; it does not throw.
    EXPECT_EQ(properties.CallStatic<std::string>("get", "ro.missing"), "");
    EXPECT_EQ(properties.CallStatic<std::string>("get", "ro.missing", "fallback"), "fallback");

    auto pm = JavaClass(AndroidHost::PlayerClass).GetStatic<JavaObject>("currentActivity").Call<JavaObject>("getPackageManager");
    EXPECT_TRUE(pm.Call<bool>("hasSystemFeature", "android.hardware.camera.flash"));
    EXPECT_FALSE(pm.Call<bool>("hasSystemFeature", "android.hardware.telephony"));
}

TEST(AndroidHost, DiskSpaceAnswersTheFreeSpaceOfTheDataFolder) {
    Harness h;
    AndroidHost::Install(h.world());
    JavaClass diskSpace(AndroidHost::DiskSpaceClass);
    // Free space can change during the call, so it is measured on both sides and the answer may
    // lie 64 MiB outside that range.
    std::int64_t before = std::filesystem::space(h.dataPath()).available;
    std::int64_t answered = diskSpace.CallStatic<std::int64_t>("GetFreeDiskSpace");
    std::int64_t after = std::filesystem::space(h.dataPath()).available;
    // Other programs write meanwhile; a wrong file system or unit would be far outside this.
    EXPECT_GE(answered, std::min(before, after) - (64 << 20));
    EXPECT_LE(answered, std::max(before, after) + (64 << 20));

    // The options are changed after Install and still take effect, so they are read at each call.
    // 5,000,000,000 is more than 32 bits can hold, which shows that the answer stays 64-bit
    // throughout.
    AndroidHost::options().freeDiskSpace = 5000000000;
    EXPECT_EQ(diskSpace.CallStatic<std::int64_t>("GetFreeDiskSpace"), 5000000000);
    // The fixed answer must be cleared first, or it would be returned without looking at the
    // folder. Measuring a folder that does not exist then has to surface as a Java exception.
    AndroidHost::options().freeDiskSpace.reset();
    AndroidHost::options().dataFolder = h.temp() / "no" / "such" / "folder";
    EXPECT_THROW(diskSpace.CallStatic<std::int64_t>("GetFreeDiskSpace"), JavaException);
}
