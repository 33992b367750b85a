#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace prelude {

// One stack frame of a report. `address` is the frame's instruction address in the crashed
// process (a return address for every frame but the first of a signal report); `module` is
// the file it was mapped from and `offset` the address relative to that file's load address,
// which is what a symbolizer (addr2line -e module offset) needs. Both are empty/0 when the
// address lay in no file mapping.
struct CrashFrame {
    int index = 0;
    std::uint64_t address = 0;
    std::string module;
    std::uint64_t offset = 0;
};

// A module of the stack: its GNU build id in hex (empty when it has none) and the name its frames
// give it.
struct CrashModule {
    std::string buildId;
    std::string name;
};

struct CrashLogEntry {
    std::string level;  // "info", "warning" or "error"
    std::string text;
};

// A report file read back, for the uploader and for tools. The format is in README.md.
struct CrashReport {
    int formatVersion = 0;
    std::vector<std::pair<std::string, std::string>> fields;  // header, in file order, unescaped
    std::vector<CrashFrame> frames;
    std::vector<CrashModule> modules;
    std::vector<CrashLogEntry> log;
    std::vector<std::string> symbols;  // "name+0xoffset" or "?", one per frame, when present
    bool complete = false;             // the closing "end" line was written

    std::optional<std::string> Field(std::string_view name) const;
    // The module a frame lies in; none for a frame outside any module.
    const CrashModule* ModuleOf(const CrashFrame& frame) const;
};

// None when the text does not start like a report. A report cut short (the process died while
// writing it) parses as far as it goes, with `complete` false.
std::optional<CrashReport> ParseCrashReport(std::string_view text);
std::optional<CrashReport> ReadCrashReport(const std::filesystem::path& file);

// The finished report files in `folder` ("crash-*.report", regular files only, never links),
// oldest first.
std::vector<std::filesystem::path> StoredCrashReports(const std::filesystem::path& folder);

// The escaping used for every free text in a report, so that each entry stays on one line.
std::string EscapeCrashText(std::string_view text);
std::string UnescapeCrashText(std::string_view text);

}  // namespace prelude
