/*
 * Checks the small services around the game: clipboard text and one-line document files, MD5 and
 * clock helpers, the push manager, the build settings, and the boot component that starts push and
 * crash reporting. Most tests build a Harness first and then call static functions, which work on
 * the state that the newest harness has set up. A settings file has to be written into the package
 * before BuildSettings::Current is first called, since the result is kept and handed out by
 * reference. Captured log lines serve as a second output, checked both for what they say and for
 * what they must not reveal.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "engine/crash/CrashReporter.h"
#include "engine/crypto/Crypto.h"
#include "engine/datetime/DateTime.h"
#include "engine/json/JsonError.h"
#include "framework/launcher/ScenePreLoading.h"
#include "framework/services/BuildSettings.h"
#include "framework/services/ClipboardHelper.h"
#include "framework/services/CrashReportManager.h"
#include "framework/services/DemoUtil.h"
#include "framework/services/ServicesRegistration.h"
#include "framework/services/TPushManager.h"
#include "tests/harness/Harness.h"
#include "tests/support/ScopedTimeZone.h"

using namespace prelude;
using prelude::test::Harness;
using prelude::test::HarnessOptions;
using prelude::test::TempDir;

namespace {


// The division drops any part of a millisecond. A reading taken just before or after a call can
// therefore equal the call's own result, so comparisons against it have to be inclusive.
std::int64_t UnixMsNow() { return (DateTime::UtcNow().Ticks() - DateTime::UnixEpochTicks) / DateTime::TicksPerMillisecond; }

// The values fit the form rules that Parse enforces, such as 10 hexadecimal digits for crashAppId,
// 32 for analyticsToken and 32 printable characters for reportSigningSecret. Changing a length
// here makes the field come back empty.
const char* kSettings = R"({
  "crashAppId": "0a1b2c3d4e",
  "analyticsToken": "0123456789abcdef0123456789abcdef",
  "analyticsTrackHost": "http://127.0.0.1:8470",
  "analyticsReportHost": "https://report.example/api",
  "reportSigningSecret": "s3cr3t-s3cr3t-s3cr3t-s3cr3t-0001",
  "gameTag": "pdemo",
  "platformTag": "demo",
  "moduleVerificationKey": ""
})";

// Looks for a fragment in every captured line whatever its level, whereas the Log::Contains calls
// below also ask for a level. A false result therefore means that no captured line holds the text.
bool LogMentions(std::string_view text) {
    for (const auto& line : Log::Captured())
        if (line.text.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace

TEST(ClipboardHelper, DocumentsFolderByPlatform) {
    TempDir temp;
    std::string files = (temp / "user/0/pkg/files").generic_string();
    std::string parent = (temp / "user/0/pkg").generic_string();
    struct Row {
        Platform platform;
        std::string filename, expected;
    };
    // With the data path at pkg/files, Android resolves a.txt one level up, to pkg/a.txt, while
    // the desktop keeps it at pkg/files/a.txt. An absolute name comes back untouched, and an empty
    // one gives the folder itself without a trailing slash.
    std::vector<Row> rows = {
        {Platform::Android, "a.txt", parent + "/a.txt"},
        {Platform::Desktop, "a.txt", files + "/a.txt"},
        {Platform::Android, "bundle_1/assetHashSnapshot", parent + "/bundle_1/assetHashSnapshot"},
        {Platform::Android, "/sdcard/x.txt", "/sdcard/x.txt"},
        {Platform::Desktop, "", files},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.filename);
        HarnessOptions options;
        options.platform = row.platform;
        options.dataPath = temp / "user/0/pkg/files";
        // Platform and data path enter through the options at construction, so each row needs a
        // harness of its own.
        Harness h(options);
        EXPECT_EQ(ClipboardHelper::pathForDocumentsFile(row.filename), row.expected);
    }
}

TEST(ClipboardHelper, DocumentFilesHoldOneLine) {
    Harness h;
    // Reading treats a missing file and a missing folder alike: both give nullopt and neither
    // throws.
    EXPECT_EQ(ClipboardHelper::readStringFromFile("missing.txt"), std::nullopt);
    EXPECT_EQ(ClipboardHelper::readStringFromFile("no/such/folder.txt"), std::nullopt);

    ClipboardHelper::writeStringToFile("user-1234 中文", "id.txt");
    EXPECT_EQ(ClipboardHelper::readStringFromFile("id.txt"), "user-1234 中文");
    // Binary mode prevents any translation of line ends, so the comparison sees the exact bytes:
    // the text followed by a single newline.
    std::ifstream raw(h.dataPath() / "id.txt", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(raw), {}), "user-1234 中文\n");

    ClipboardHelper::writeStringToFile("short", "id.txt");
    EXPECT_EQ(ClipboardHelper::readStringFromFile("id.txt"), "short") << "replaced, not appended";
    // Reading stops at the first line end and drops the carriage return with it. The second line
    // is in the file but cannot be read back through this helper.
    ClipboardHelper::writeStringToFile("first\r\nsecond", "id.txt");
    EXPECT_EQ(ClipboardHelper::readStringFromFile("id.txt"), "first");
    // Writing an empty text still ends the line, so it reads back as an empty string. The
    // zero-byte file made next has no line at all and gives nullopt, which keeps the two cases
    // apart for a caller.
    ClipboardHelper::writeStringToFile("", "id.txt");
    EXPECT_EQ(ClipboardHelper::readStringFromFile("id.txt"), "");
    // The unnamed stream creates the file and closes it at the end of this statement.
    std::ofstream(h.dataPath() / "empty.txt");
    EXPECT_EQ(ClipboardHelper::readStringFromFile("empty.txt"), std::nullopt) << "a file without a line";

    std::filesystem::create_directories(h.dataPath() / "folder");
    // A folder in the file's place throws for reading as well as writing. A missing parent folder
    // throws only for writing, because the writer does not create folders.
    EXPECT_THROW(ClipboardHelper::readStringFromFile("folder"), std::filesystem::filesystem_error);
    EXPECT_THROW(ClipboardHelper::writeStringToFile("x", "folder"), std::filesystem::filesystem_error);
    EXPECT_THROW(ClipboardHelper::writeStringToFile("x", "no/such/folder.txt"), std::filesystem::filesystem_error);
}

TEST(ClipboardHelper, TheClipboardIsTheWindowsWhenThereIsOne) {
    Harness h;
    EXPECT_EQ(ClipboardHelper::clipBoard(), "");
    ClipboardHelper::set_clipBoard("invite-code 42");
    EXPECT_EQ(ClipboardHelper::clipBoard(), "invite-code 42") << "headless: the process keeps it";

    std::string window = "from the window";
    // Both callbacks hold window by reference, so they have to be removed before it goes out of
    // scope, as the empty pair below does.
    ClipboardHelper::SetClipboardProvider([&] { return window; }, [&](const std::string& v) { window = v; });
    EXPECT_EQ(ClipboardHelper::clipBoard(), "from the window");
    ClipboardHelper::set_clipBoard("copied");
    EXPECT_EQ(window, "copied");

    // Empty functions bring back the text the process kept for itself. It is still the invite
    // code, because "copied" went to the window alone.
    ClipboardHelper::SetClipboardProvider({}, {});
    EXPECT_EQ(ClipboardHelper::clipBoard(), "invite-code 42");
    Harness fresh;
    EXPECT_EQ(ClipboardHelper::clipBoard(), "") << "each run starts empty";
}

TEST(DemoUtil, Md5OfTheAsciiText) {
    struct Row {
        std::string text, digestOf;
    };
    std::vector<Row> rows = {
        {"", ""},
        {"abc", "abc"},
        {"中文", "??"},
        {"é-ü", "?-?"},
        {"🎮x", "?x"},
        {"\xff\xfe", "??"},
    };
    for (const auto& row : rows) EXPECT_EQ(DemoUtil::GetMd5HashStr(row.text), Md5Hex(row.digestOf)) << row.text;
    // A fixed digest ties the result to real MD5, since the rows only compare two routes through
    // the project's own hashing.
    EXPECT_EQ(DemoUtil::GetMd5HashStr("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(DemoUtil::GetMd5HashStr("한국"), DemoUtil::GetMd5HashStr("中文")) << "texts differing outside ASCII collide";
}

TEST(DemoUtil, MillisecondsAreUnixTimeInUtcPlusEight) {
    struct Row {
        const char* zone;
        std::int64_t offsetMs;
    };
    // The helper takes the local wall clock and reads it as UTC+8, so the error is the zone's
    // offset minus eight hours. UTC gives 0 - 8 = -8 hours, and New York in winter gives -5 - 8 =
    // -13. In summer it is -12, which the slack in the upper bound admits.
    for (const Row& row : std::vector<Row>{{"Asia/Shanghai", 0}, {"UTC", -8 * 3'600'000LL}, {"America/New_York", -13 * 3'600'000LL}}) {
        SCOPED_TRACE(row.zone);
        test::ScopedTimeZone zone(row.zone);
        // Readings on both sides of the call bracket it, so the time the test itself takes cannot
        // make it fail.
        std::int64_t before = UnixMsNow();
        std::int64_t ms = DemoUtil::DateTimeToMilliseconds();
        std::int64_t after = UnixMsNow();
        // New York's offset depends on the season: allow for summer time there.
        std::int64_t slack = std::string(row.zone) == "America/New_York" ? 3'600'000 : 0;
        EXPECT_GE(ms, before + row.offsetMs);
        EXPECT_LE(ms, after + row.offsetMs + slack);
    }
}

TEST(DemoUtil, OnlyAFlawlessCertificateIsAccepted) {
    using E = SslPolicyErrors;
    EXPECT_TRUE(DemoUtil::CheckValidationResult(nullptr, nullptr, nullptr, E::None));
    // The last value is passed by cast instead of by name and is refused like the others. The
    // certificate arguments are null throughout, so the verdicts here follow from the error value
    // alone.
    for (E errors : {E::RemoteCertificateNotAvailable, E::RemoteCertificateNameMismatch, E::RemoteCertificateChainErrors,
                     static_cast<E>(6)})
        EXPECT_FALSE(DemoUtil::CheckValidationResult(nullptr, nullptr, nullptr, errors)) << static_cast<int>(errors);
}

TEST(TPushManager, StartedButWithoutAToken) {
    Harness h;
    RegisterServicesComponents();
    TPushManager* push = TPushManager::Instance();
    ASSERT_TRUE(push);
    EXPECT_EQ(push->sceneObject()->name(), "(singleton) TPushManager");
    // Creating the instance does not start it; Init is a separate step, and the flag changes only
    // there.
    EXPECT_FALSE(push->IsInitialzed());
    push->Init();
    EXPECT_TRUE(push->IsInitialzed());
    // Being initialized does not imply having a token, so callers have to handle nullopt even
    // after Init.
    EXPECT_EQ(push->PushToken(), std::nullopt);
}

TEST(BuildSettings, ReadFromThePackage) {
    Harness h;
    h.WritePackageFile("resources/Settings/BuildSettings.json", kSettings);
    const BuildSettings& s = BuildSettings::Current();
    EXPECT_EQ(s.crashAppId, "0a1b2c3d4e");
    EXPECT_EQ(s.analyticsToken, "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(s.analyticsTrackHost, "http://127.0.0.1:8470");
    EXPECT_EQ(s.analyticsReportHost, "https://report.example/api");
    EXPECT_EQ(s.reportSigningSecret, "s3cr3t-s3cr3t-s3cr3t-s3cr3t-0001");
    EXPECT_EQ(s.gameTag, "pdemo");
    EXPECT_EQ(s.platformTag, "demo");
    EXPECT_EQ(s.moduleVerificationKey, "");
    // The same address comes back, so a reference taken earlier still names the current settings.
    EXPECT_EQ(&BuildSettings::Current(), &s) << "read once";
}

TEST(BuildSettings, ValuesOfTheWrongFormAreDroppedAndNamedButNotShown) {
    Harness h;
    // Each value breaks one rule: crashAppId has nine digits instead of ten, analyticsToken has
    // the right length of 32 but the wrong characters, and platformTag is a number. A bad value
    // costs only its own field, and parsing goes on to the next.
    BuildSettings s = BuildSettings::Parse(R"({
      "crashAppId": "0a1b2c3d4", "analyticsToken": "not-hex-not-hex-not-hex-not-hex!",
      "analyticsTrackHost": "ftp://x", "reportSigningSecret": "too-short-secret",
      "gameTag": "Bad Tag", "platformTag": 7, "moduleVerificationKey": "zz"})");
    struct Row {
        // A reference to the field in s, not a copy; s outlives the loop.
        const std::string& value;
        const char* log;
    };
    for (const Row& row : std::vector<Row>{{s.crashAppId, "BuildSettings: crashAppId is not 10 hexadecimal digits; it is left empty"},
                                           {s.analyticsToken, "BuildSettings: analyticsToken is not 32 hexadecimal digits; it is left empty"},
                                           {s.analyticsTrackHost, "BuildSettings: analyticsTrackHost is not an http:// or https:// address; it is left empty"},
                                           {s.reportSigningSecret, "BuildSettings: reportSigningSecret is not 32 printable characters; it is left empty"},
                                           {s.gameTag, "BuildSettings: gameTag is not a short lower-case identifier; it is left empty"},
                                           {s.platformTag, "BuildSettings: platformTag is not a string; it is left empty"},
                                           {s.moduleVerificationKey, "BuildSettings: moduleVerificationKey is not 64 hexadecimal digits; it is left empty"}}) {
        EXPECT_EQ(row.value, "");
        EXPECT_TRUE(Log::Contains(row.log, LogLevel::Error)) << row.log;
    }
    EXPECT_EQ(s.analyticsReportHost, "") << "missing reads as empty";
    EXPECT_FALSE(LogMentions("too-short-secret"));
    EXPECT_FALSE(LogMentions("not-hex"));
    // Valid JSON whose top level is not an object is the case that throws, because there are no
    // fields to fall back on one at a time.
    EXPECT_THROW(BuildSettings::Parse("[1]"), JsonError);
}

TEST(BuildSettings, AMissingOrBrokenDocumentGivesEmptyValues) {
    {
        // The inner scope ends this run before the next one starts. The parse error logged by the
        // second run shows that it read its own document instead of reusing the settings kept
        // here.
        Harness h;
        EXPECT_EQ(BuildSettings::Current().crashAppId, "");
        EXPECT_TRUE(Log::Contains("BuildSettings: the package has no Settings/BuildSettings", LogLevel::Error));
    }
    Harness h;
    // The secret stands before the syntax error, yet it is not kept: a document that does not
    // parse is dropped as a whole. Current logs this and returns empty values instead of throwing.
    h.WritePackageFile("resources/Settings/BuildSettings.json", R"({"reportSigningSecret": "s3cr3t-s3cr3t-s3cr3t-s3cr3t-0001", oops})");
    EXPECT_EQ(BuildSettings::Current().reportSigningSecret, "");
    EXPECT_FALSE(LogMentions("s3cr3t")) << "the parse error names the place, not the text";
    EXPECT_TRUE(LogMentions("BuildSettings: Settings/BuildSettings is not JSON (line 1"));
}

TEST(BuildSettings, TheDemoSettingsAreWellFormed) {
    Harness h;
    std::ifstream in(prelude::test::SourcePath("content/demo/build_settings.json"));
    BuildSettings s = BuildSettings::Parse(std::string(std::istreambuf_iterator<char>(in), {}));
    // Parse logs an error for a value of the wrong form, so any captured line here fails the test
    // and shows which field is at fault.
    for (const auto& line : Log::Captured()) ADD_FAILURE() << line.text;
    EXPECT_FALSE(s.crashAppId.empty());
    EXPECT_FALSE(s.reportSigningSecret.empty());
}

// Creation of the boot component starts the push and crash-report services.
TEST(ScenePreLoading, CreationStartsPushAndCrashReporting) {
    Harness h;
    RegisterServicesComponents();
    // The settings have to be in place before the component is added, because its creation already
    // passes crashAppId on to the crash reporter.
    h.WritePackageFile("resources/Settings/BuildSettings.json", kSettings);
    h.world().CreateObject("Boot")->AddComponent<ScenePreLoading>();
    // CheckInstance has to come before Instance, which would create the manager by itself and hide
    // a boot component that had not.
    ASSERT_TRUE(TPushManager::CheckInstance());
    EXPECT_TRUE(TPushManager::Instance()->IsInitialzed());
    ASSERT_TRUE(CrashReportManager::CheckInstance());
    EXPECT_EQ(CrashReportManager::Instance()->androidAppId, "0a1b2c3d4e");
    EXPECT_TRUE(CrashReporter::exceptionHandlerEnabled());
    EXPECT_EQ(CrashReporter::reportFolder(), h.dataPath() / "CrashReports");
    EXPECT_FALSE(LogMentions("s3cr3t"));
}
