// prelude-symbolize: turns a crash report into a stack with functions, files and lines.
// Exit codes: 0 done, 2 wrong command line, 3 the report cannot be read, 4 llvm-symbolizer is
// missing or failed.
#include <iostream>

#include <CLI/CLI.hpp>

#include "apps/prelude-symbolize/Symbolizer.h"
#include "engine/core/UsageError.h"
#include "engine/core/Version.h"

// The report is read before a symbolizer is looked for, so an unreadable report ends with 3 even
// where llvm-symbolizer is missing too. Errors go to standard error, and the stack is printed only
// once every step has worked, so a failed run leaves no partial stack on standard output.
int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    using namespace prelude::symbolize;
    CLI::App app{"prelude-symbolize: a crash report's stack with functions, files and lines"};
    app.set_version_flag("--version", prelude::VersionLine("prelude-symbolize"), "print the version and the module ABI version, then exit");
    fs::path reportFile, symbolizerGiven;
    std::vector<fs::path> debugDirs;
    app.add_option("report", reportFile, "the crash report (crash-*.report)")->required();
    // One folder per --debug-dir: a vector option would otherwise go on taking values, and in
    // "--debug-dir build/debug crash-1.report" the report would be swallowed as a second folder.
    app.add_option("--debug-dir", debugDirs,
                   "a folder of debug files by build id (DIR/.build-id/xx/rest.debug), such as the build's debug/ or an "
                   "installed lib/debug; repeatable. Without one, only modules still at their reported path are named")
        ->allow_extra_args(false);
    app.add_option("--symbolizer", symbolizerGiven, "the llvm-symbolizer to run (default: found on PATH or in LLVM 14's folder)");
    try {
        // The help and version exceptions derive from ParseError in CLI11, so their handlers have
        // to come first; placed after it, --help would end with 2.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        std::cout << e.what() << "\n";
        return 0;
    } catch (const CLI::ParseError& e) {
        std::cerr << prelude::UsageErrorLine("prelude-symbolize", e.what()) << "\n";
        return 2;
    }

    auto report = prelude::ReadCrashReport(reportFile);
    if (!report) {
        std::cerr << "prelude-symbolize: " << reportFile.string() << ": not a crash report (or it cannot be read)\n";
        return 3;
    }
    auto symbolizer = FindLlvmSymbolizer(symbolizerGiven);
    if (!symbolizer) {
        std::cerr << "prelude-symbolize: "
                  << (symbolizerGiven.empty() ? std::string("no llvm-symbolizer on PATH (install llvm-14)") : symbolizerGiven.string() + ": no such file")
                  << "\n";
        return 4;
    }
    auto frames = Symbolize(*report, debugDirs, *symbolizer);
    if (!frames) {
        std::cerr << "prelude-symbolize: " << frames.error().Text() << "\n";
        return 4;
    }
    std::string kind = report->Field("kind").value_or("?");
    // Any kind but "signal" is described by its exception_type; a field the report lacks leaves
    // the text empty rather than failing the run.
    std::string what = kind == "signal" ? report->Field("signal").value_or("") : report->Field("exception_type").value_or("");
    std::cout << reportFile.string() << ": " << kind << " " << what << "\n" << FormatStack(*frames);
    return 0;
}
