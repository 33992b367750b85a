#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/Result.h"
#include "engine/crash/CrashReport.h"

namespace prelude::symbolize {

// One function of a frame: the innermost first, then those it was inlined into.
struct SourcePlace {
    std::string function;  // "??" when unknown
    std::string file;      // empty when unknown
    int line = 0;
    int column = 0;
};

struct SymbolizedFrame {
    CrashFrame frame;
    std::filesystem::path debugFile;  // empty: no file with this module's build id was found
    std::vector<SourcePlace> places;
};

// The file that holds a module's symbols: DIR/.build-id/xx/rest.debug in each debug folder, in
// order, by the module's build id; else the module itself when it still is at its path and has
// the same build id (or the report gives none). None when neither exists.
std::optional<std::filesystem::path> FindDebugFile(const CrashModule& module, const std::vector<std::filesystem::path>& debugDirs);

// The llvm-symbolizer to run: `given` when not empty, else the first of llvm-symbolizer,
// llvm-symbolizer-14 on PATH and LLVM 14's own folder. None when there is none.
std::optional<std::filesystem::path> FindLlvmSymbolizer(const std::filesystem::path& given);

// Every frame of the report with its functions, files and lines, asked of `llvmSymbolizer` in one
// run. Frames whose module has no debug file keep no places. Fails, naming the symbolizer, when it
// cannot be run or does not end well.
Result<std::vector<SymbolizedFrame>> Symbolize(const CrashReport& report, const std::vector<std::filesystem::path>& debugDirs,
                                               const std::filesystem::path& llvmSymbolizer);

// "#1 0x00007f... in Foo() at src/foo.cpp:12:3 (module+0x1a2b)", one line per place.
std::string FormatStack(const std::vector<SymbolizedFrame>& frames);

}  // namespace prelude::symbolize
