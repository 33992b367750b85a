/*
 * Drives the crash reporter through real crashes: a child process sets it up, logs a few lines and
 * dies, and the parent then examines what is left. Results come back only as the child's wait
 * status, its stderr file and the report folder, since the child's memory is gone. Tests that need
 * no crash call Init and Shutdown in this process and look at handlers and files directly, and the
 * parsing tests hand text or bare files to the reader. Init has to succeed before
 * EnableExceptionHandler, and the pending file it opens becomes the report when a crash comes.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <set>
#include <stdexcept>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/StaticState.h"
#include "engine/crash/BuildId.h"
#include "engine/crash/CrashReport.h"
#include "engine/crash/CrashReporter.h"
#include "tests/support/TempDir.h"
#include "tests/support/CrashingChild.h"

using namespace prelude;
using prelude::test::TempDir;
using prelude::test::RunChild;
using prelude::test::WriteToGuardPage;

namespace {

// The reporter and the log keep process-wide state, so it is reset before and after each test;
// otherwise an Init or a debug mode would carry over into the next one. The report folder is only
// named here: Init creates it, and tests that plant files beforehand create it themselves.
struct CrashReporterTest : ::testing::Test {
    TempDir temp;
    std::filesystem::path folder = temp / "reports";
    void SetUp() override {
        ResetStaticState();
        Log::SetConsoleLevel(LogLevel::Error);
        Log::StartCapture();
    }
    void TearDown() override { ResetStaticState(); }
};

// The line break in the message makes the report's escaping matter: unescaped, the second line
// would be read as an entry of its own.
[[gnu::noinline]] void Throw() { throw std::runtime_error("bundle table broken\nsecond line"); }

// On a thread of its own, since the test framework would catch it on this one.
void ThrowUncaught() { std::thread(Throw).join(); }

// A file that can't be opened reads as an empty string, just like an empty file.
std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The child runs the same program, so this path also matches the module name in the child's
// frames.
std::filesystem::path SelfExe() { return std::filesystem::read_symlink("/proc/self/exe"); }

}  // namespace

TEST(CrashText, EscapingKeepsEveryEntryOnOneLineAndReadsBack) {
    struct Row {
        std::string text, escaped;
    };
    // The length of 13 keeps the text after the embedded NUL, where a plain literal would end.
    // That literal is split after \x07 because a hex escape takes in every hex digit that follows,
    // here the "de" of "del".
    std::vector<Row> rows = {
        {"plain", "plain"},
        {"a\nb\r\tc", "a\\nb\\r\\tc"},
        {"back\\slash", "back\\\\slash"},
        {std::string("nul\0bell\x07" "del\x7f", 13), "nul\\x00bell\\x07del\\x7f"},
        {"中文 한국어", "中文 한국어"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(EscapeCrashText(row.text), row.escaped);
        EXPECT_EQ(UnescapeCrashText(row.escaped), row.text);
    }
}

// Each way to crash gets its own report folder and stderr file, so the count of one report per row
// isn't disturbed by the rows before. The kind decides which fields must be there: a signal row
// has no exception fields, and the exception row has no signal.
TEST_F(CrashReporterTest, FatalCrashesLeaveOneCompleteReport) {
    struct Row {
        const char* name;
        std::function<void()> crash;
        std::string kind, signal, exceptionType, exceptionMessage;
    };
    std::vector<Row> rows = {
        {"segv", WriteToGuardPage, "signal", "SIGSEGV", "", ""},
        {"abort", [] { std::abort(); }, "signal", "SIGABRT", "", ""},
        {"fpe", [] { raise(SIGFPE); }, "signal", "SIGFPE", "", ""},
        {"ill", [] { raise(SIGILL); }, "signal", "SIGILL", "", ""},
        {"bus", [] { raise(SIGBUS); }, "signal", "SIGBUS", "", ""},
        {"exception", ThrowUncaught, "exception", "", "std::runtime_error", "bundle table broken\nsecond line"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto reports = folder / row.name;
        int status = RunChild(temp / (std::string(row.name) + ".stderr"), [&] {
            CrashReporter::SetDebugMode(true);
            ASSERT_TRUE(CrashReporter::Init("0a1b2c3d4e", reports));
            CrashReporter::EnableExceptionHandler();
            CrashReporter::SetAttachedLogLevel(LogLevel::Warning);
            CrashReporter::SetDefaultInfo("store", "1.2.3", "player-7");
            Log::Info("not attached");
            Log::Warning("loading bundle_1/ui.common");
            Log::Error("multi\nline");
            row.crash();
        });
        // Death by a signal and a non-zero exit code both pass; only a clean exit with 0 would
        // mean that the crash was swallowed.
        EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the crash still ends the process";

        auto stored = StoredCrashReports(reports);
        ASSERT_EQ(stored.size(), 1u);
        // StoredCrashReports passes over pending files, so the folder itself is counted too: a
        // second entry would be a pending file left beside the report.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(reports), {}), 1) << "the pending file became the report";
        auto report = ReadCrashReport(stored[0]);
        ASSERT_TRUE(report);
        EXPECT_TRUE(report->complete);
        EXPECT_EQ(report->formatVersion, 1);
        EXPECT_EQ(report->Field("app_id"), "0a1b2c3d4e");
        EXPECT_EQ(report->Field("channel"), "store");
        EXPECT_EQ(report->Field("app_version"), "1.2.3");
        EXPECT_EQ(report->Field("user"), "player-7");
        EXPECT_EQ(report->Field("debug"), "1");
        EXPECT_EQ(report->Field("kind"), row.kind);
        EXPECT_EQ(stored[0].filename().string(), "crash-" + *report->Field("report_id") + ".report");
        if (!row.signal.empty()) {
            EXPECT_EQ(report->Field("signal"), row.signal);
            EXPECT_FALSE(report->Field("exception_type"));
            // A write to the guard page faults at an address, while the other signals are sent
            // with raise or abort and so carry the sender's process id instead. A report must show
            // the one that applies and leave the other out.
            if (row.signal == "SIGSEGV") {
                EXPECT_TRUE(report->Field("fault_address"));
                EXPECT_FALSE(report->Field("sender_pid"));
            } else {
                EXPECT_EQ(report->Field("sender_pid"), report->Field("pid")) << "raised by the process itself";
                EXPECT_FALSE(report->Field("fault_address"));
            }
        } else {
            EXPECT_EQ(report->Field("exception_type"), row.exceptionType);
            // The message has its newline again, so reading undoes the escaping that kept it on
            // one line in the file.
            EXPECT_EQ(report->Field("exception_message"), row.exceptionMessage);
            EXPECT_FALSE(report->Field("signal")) << "the abort after the exception adds no second report";
        }

        ASSERT_FALSE(report->frames.empty());
        EXPECT_EQ(report->symbols.size(), report->frames.size());
        // Mangled C++ names begin with _Z under the Itanium ABI, so no symbol may still start that
        // way.
        for (const auto& symbol : report->symbols) EXPECT_FALSE(symbol.starts_with("_Z")) << "demangled: " << symbol;
        if (row.kind == "exception") {
            bool readable = std::any_of(report->symbols.begin(), report->symbols.end(),
                                        [](const std::string& symbol) { return symbol.find("::") != std::string::npos; });
            EXPECT_TRUE(readable) << "the runtime's terminate functions have C++ names";
        }
        // Which frame it is depends on the crash: after abort or raise the innermost ones lie in
        // the C library. Hence any frame within the program will do.
        bool inTestProgram = std::any_of(report->frames.begin(), report->frames.end(),
                                         [](const CrashFrame& f) { return f.module == SelfExe().string() && f.offset > 0; });
        EXPECT_TRUE(inTestProgram) << "frames point into the program with module offsets";

        // Three lines were logged and the attached level is Warning, so the Info line is missing
        // and the other two keep their order.
        ASSERT_EQ(report->log.size(), 2u) << "only lines at the attached level";
        EXPECT_EQ(report->log[0].level, "warning");
        EXPECT_EQ(report->log[0].text, "loading bundle_1/ui.common");
        EXPECT_EQ(report->log[1].level, "error");
        EXPECT_EQ(report->log[1].text, "multi\nline");

        EXPECT_NE(ReadFile(temp / (std::string(row.name) + ".stderr")).find("prelude-crash-report 1"), std::string::npos)
            << "debug mode echoes the report";
    }
}

// The walk has to start where the fault happened and not in the signal handler, whose own frames
// would otherwise come first. The pc field and the first frame must therefore agree.
TEST_F(CrashReporterTest, TheSegvFrameZeroIsTheFaultingInstruction) {
    int status = RunChild(temp / "stderr", [&] {
        CrashReporter::Init("id", folder);
        CrashReporter::EnableExceptionHandler();
        WriteToGuardPage();
    });
    EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    auto stored = StoredCrashReports(folder);
    ASSERT_EQ(stored.size(), 1u);
    auto report = ReadCrashReport(stored[0]);
    ASSERT_TRUE(report && !report->frames.empty());
    char pc[32];
    // The field is text with 16 padded hex digits, so the address is formatted the same way:
    // 0x1000 becomes 0x0000000000001000.
    std::snprintf(pc, sizeof pc, "0x%016llx", static_cast<unsigned long long>(report->frames[0].address));
    EXPECT_EQ(report->Field("pc"), pc);
    EXPECT_EQ(report->frames[0].module, SelfExe().string());
    // This child never switches debug mode on, so the field shows the default.
    EXPECT_EQ(report->Field("debug"), "0");
}

// Each module of the stack once, with the build id its file carries, read from memory.
TEST_F(CrashReporterTest, EveryModuleOfTheStackCarriesItsBuildId) {
    RunChild(temp / "stderr", [&] {
        CrashReporter::Init("id", folder);
        CrashReporter::EnableExceptionHandler();
        WriteToGuardPage();
    });
    auto stored = StoredCrashReports(folder);
    ASSERT_EQ(stored.size(), 1u);
    auto report = ReadCrashReport(stored[0]);
    ASSERT_TRUE(report && report->complete);
    // insert returns false for a name already in the set, which is how a module listed twice shows
    // up.
    std::set<std::string> names;
    for (const auto& module : report->modules) {
        EXPECT_TRUE(names.insert(module.name).second) << module.name << " listed twice";
        EXPECT_EQ(module.buildId, BuildIdOfFile(module.name)) << module.name;
    }
    // A frame outside any module has an empty module name and needs no entry in the list; every
    // other frame must find its module.
    for (const auto& frame : report->frames)
        if (!frame.module.empty()) EXPECT_TRUE(report->ModuleOf(frame)) << frame.module;
    const CrashModule* self = report->ModuleOf(report->frames[0]);
    ASSERT_TRUE(self);
    // 20 bytes of SHA-1 make 40 hex digits.
    EXPECT_EQ(self->buildId.size(), 40u) << "a GNU build id is a SHA-1";
    bool libc = false;
    for (const auto& module : report->modules) libc = libc || (module.name.find("libc.so") != std::string::npos && !module.buildId.empty());
    EXPECT_TRUE(libc) << "shared libraries carry theirs too";
}

TEST_F(CrashReporterTest, OnlyTheNewestLogLinesAreKeptAndLongOnesAreCut) {
    RunChild(temp / "stderr", [&] {
        CrashReporter::Init("id", folder);
        CrashReporter::EnableExceptionHandler();
        for (int i = 0; i < 100; ++i) Log::Info("line " + std::to_string(i));
        Log::Error(std::string(1000, 'x'));
        std::abort();
    });
    auto stored = StoredCrashReports(folder);
    ASSERT_EQ(stored.size(), 1u);
    auto report = ReadCrashReport(stored[0]);
    ASSERT_TRUE(report);
    ASSERT_EQ(report->log.size(), 64u);
    EXPECT_EQ(report->log.front().text, "line 37");
    EXPECT_EQ(report->log.back().text, std::string(480, 'x'));
}

TEST_F(CrashReporterTest, EarlierHandlersStillSeeTheCrash) {
    int status = RunChild(temp / "stderr", [&] {
        struct sigaction previous {};
        // Exit code 42 can only come from this handler. _exit ends the child on the spot, so the
        // report found afterwards must have been finished before the reporter passed the signal
        // on.
        previous.sa_handler = [](int) { _exit(42); };
        sigaction(SIGSEGV, &previous, nullptr);
        CrashReporter::Init("id", folder);
        CrashReporter::EnableExceptionHandler();
        WriteToGuardPage();
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 42);
    EXPECT_EQ(StoredCrashReports(folder).size(), 1u);
}

// Runs in the test process itself, as handlers can only be inspected from within. SIGBUS stands
// for the signals handled: its handler must change with EnableExceptionHandler and be exactly the
// earlier one again after Shutdown.
TEST_F(CrashReporterTest, ShutdownRestoresHandlersAndRemovesTheUnusedFile) {
    struct sigaction mine {};
    mine.sa_handler = [](int) {};
    struct sigaction saved {};
    // Keeps the handler from before the test, which the last line puts back so that later tests
    // don't run with the empty one.
    sigaction(SIGBUS, &mine, &saved);
    auto before = std::get_terminate();

    ASSERT_TRUE(CrashReporter::Init("id", folder));
    CrashReporter::EnableExceptionHandler();
    EXPECT_TRUE(CrashReporter::exceptionHandlerEnabled());
    struct sigaction current {};
    sigaction(SIGBUS, nullptr, &current);
    EXPECT_NE(current.sa_handler, mine.sa_handler);
    EXPECT_NE(std::get_terminate(), before);
    // Init alone already creates the pending file, so that a crash finds it open. Without a crash
    // it holds nothing worth keeping, and Shutdown deletes it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);

    CrashReporter::Shutdown();
    sigaction(SIGBUS, nullptr, &current);
    EXPECT_EQ(current.sa_handler, mine.sa_handler);
    EXPECT_EQ(std::get_terminate(), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 0);
    EXPECT_FALSE(CrashReporter::initialized());
    sigaction(SIGBUS, &saved, nullptr);
}

TEST_F(CrashReporterTest, PendingFilesOfDeadProcessesAreTidied) {
    // Waiting for the child matters: until it is reaped, a finished child still occupies its
    // process id. Afterwards the id belongs to no process, which is what marks its pending file as
    // left over.
    pid_t dead = fork();
    if (dead == 0) _exit(0);
    waitpid(dead, nullptr, 0);
    pid_t deadToo = fork();
    if (deadToo == 0) _exit(0);
    waitpid(deadToo, nullptr, 0);

    std::filesystem::create_directories(folder);
    // The stream is a temporary that closes at the end of the statement, leaving an empty file.
    // Tidying deletes this one, whereas the next one has content and is kept as a report.
    std::ofstream(folder / (".pending-" + std::to_string(dead) + ".report"));
    std::ofstream(folder / (".pending-" + std::to_string(deadToo) + ".report")) << "prelude-crash-report 1\napp_id: x\nframes: 0\n";
    std::ofstream(folder / (".pending-" + std::to_string(getppid()) + ".report"));  // alive: left alone

    ASSERT_TRUE(CrashReporter::Init("id", folder));
    EXPECT_FALSE(std::filesystem::exists(folder / (".pending-" + std::to_string(dead) + ".report")));
    EXPECT_TRUE(std::filesystem::exists(folder / (".pending-" + std::to_string(getppid()) + ".report")));
    auto stored = StoredCrashReports(folder);
    ASSERT_EQ(stored.size(), 1u);
    // The stored name ends in the id of the process that died, not of the one that tidies up.
    EXPECT_TRUE(stored[0].filename().string().ends_with("-" + std::to_string(deadToo) + ".report"));
    auto report = ReadCrashReport(stored[0]);
    ASSERT_TRUE(report);
    EXPECT_FALSE(report->complete) << "cut short while it was written";
    EXPECT_EQ(report->Field("app_id"), "x");
}

// Plants links under three names the reporter deals with: its own pending file, that of a dead
// process and a stored report. All lead to the same file, whose unchanged content shows that none
// was written through.
TEST_F(CrashReporterTest, LinksInTheReportFolderAreNeverFollowedNorReports) {
    std::filesystem::create_directories(folder);
    auto precious = temp / "precious.txt";
    std::ofstream(precious) << "another user's file";
    pid_t dead = fork();
    if (dead == 0) _exit(0);
    waitpid(dead, nullptr, 0);
    auto ownName = folder / (".pending-" + std::to_string(getpid()) + ".report");
    std::filesystem::create_symlink(precious, ownName);
    std::filesystem::create_symlink(precious, folder / (".pending-" + std::to_string(dead) + ".report"));
    std::filesystem::create_symlink(precious, folder / "crash-1-1.report");

    ASSERT_TRUE(CrashReporter::Init("id", folder));
    EXPECT_EQ(ReadFile(precious), "another user's file") << "not truncated through the link";
    // symlink_status looks at the entry itself. A plain status check would follow a link to the
    // target and report a regular file even if the link were still there.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(ownName))) << "a fresh file of our own";
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(folder / (".pending-" + std::to_string(dead) + ".report"))));
    EXPECT_TRUE(StoredCrashReports(folder).empty()) << "a link is no stored report";
    CrashReporter::Shutdown();
    EXPECT_EQ(ReadFile(precious), "another user's file");

    auto linked = temp / "linked-reports";
    std::filesystem::create_directory_symlink(folder, linked);
    EXPECT_FALSE(CrashReporter::Init("id", linked)) << "nor is the folder itself taken through a link";
}

TEST_F(CrashReporterTest, AFileLeftUnderOurOwnPidByAnEarlierProcessIsTidiedToo) {
    // Process ids repeat (a container's client often has the same one on every start).
    std::filesystem::create_directories(folder);
    auto ownName = folder / (".pending-" + std::to_string(getpid()) + ".report");
    std::ofstream(ownName) << "prelude-crash-report 1\napp_id: earlier\nframes: 0\n";
    ASSERT_TRUE(CrashReporter::Init("id", folder));
    auto stored = StoredCrashReports(folder);
    ASSERT_EQ(stored.size(), 1u) << "the earlier process's cut report is kept, not truncated";
    EXPECT_EQ(ReadCrashReport(stored[0])->Field("app_id"), "earlier");
    // The old content has moved to the stored report, so the name is free for an empty file that
    // this process fills if it crashes.
    EXPECT_EQ(ReadFile(ownName), "") << "our own file is new";
}

// A repeated Init for the same folder keeps the open file and the handlers and replaces only the
// app id. The start message is therefore logged once, and the report shows the later id.
TEST_F(CrashReporterTest, ASecondInitForTheSameFolderOnlyTakesTheNewId) {
    CrashReporter::SetDebugMode(true);
    ASSERT_TRUE(CrashReporter::Init("", folder));
    CrashReporter::EnableExceptionHandler();
    ASSERT_TRUE(CrashReporter::Init("0a1b2c3d4e", folder));
    EXPECT_EQ(Log::Count("CrashReporter: started; reports are kept in " + folder.string()), 1u) << "not started over";
    // The child doesn't enable the handler itself; its report depends on the one enabled above
    // still being in place after another Init.
    int status = RunChild(temp / "stderr", [&] {
        CrashReporter::Init("0a1b2c3d4e", folder);
        std::abort();
    });
    EXPECT_TRUE(WIFSIGNALED(status));
    auto stored = StoredCrashReports(folder);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(ReadCrashReport(stored[0])->Field("app_id"), "0a1b2c3d4e");
}

// A regular file stands where the folder should be, so Init fails and the reporter stays off.
// Enabling the handler then logs an error and changes nothing, so callers needn't check the result
// of Init first.
TEST_F(CrashReporterTest, AnUnusableFolderLeavesTheClientOff) {
    std::ofstream(temp / "file") << "in the way";
    EXPECT_FALSE(CrashReporter::Init("id", temp / "file"));
    EXPECT_FALSE(CrashReporter::initialized());
    CrashReporter::EnableExceptionHandler();
    EXPECT_FALSE(CrashReporter::exceptionHandlerEnabled());
    EXPECT_TRUE(Log::Contains("CrashReporter: the exception handler needs Init first", LogLevel::Error));
}

TEST(CrashReportParsing, NotAReportAndCutReports) {
    EXPECT_FALSE(ParseCrashReport(""));
    EXPECT_FALSE(ParseCrashReport("hello\n"));
    // Two frames are announced, but the text breaks off within the second. The whole lines are
    // still returned, the half one is dropped, and complete stays false.
    auto cut = ParseCrashReport("prelude-crash-report 1\nkind: signal\nframes: 2\n#0 0x0000000000001000 /bin/x+0x10\n#1 0x00");
    ASSERT_TRUE(cut);
    EXPECT_FALSE(cut->complete);
    ASSERT_EQ(cut->frames.size(), 1u);
    EXPECT_EQ(cut->frames[0].module, "/bin/x");
    EXPECT_EQ(cut->frames[0].offset, 0x10u);
    EXPECT_EQ(cut->Field("kind"), "signal");
}

// Compared as text, "1000" would come before "50" and "999", so the number after "crash-" has to
// be compared as a number: 50, 999, 1000. The pending file and the foreign file are left out.
TEST(CrashReportParsing, StoredReportsAreOrderedByTimeNotByName) {
    TempDir temp;
    for (const char* name : {"crash-999-1.report", "crash-1000-2.report", "crash-50-3.report", ".pending-4.report", "other.txt"})
        std::ofstream(temp / name);
    auto stored = StoredCrashReports(temp.path());
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[0].filename(), "crash-50-3.report");
    EXPECT_EQ(stored[1].filename(), "crash-999-1.report");
    EXPECT_EQ(stored[2].filename(), "crash-1000-2.report");
}
