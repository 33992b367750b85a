/*
 * Turns crash report text back into a CrashReport, supplies the escaping for its free text and
 * lists stored report files. ParseCrashReport checks the first line, then takes the rest line by
 * line, with section lines switching the state that decides how later lines are read. Numbers go
 * through ParseNumber and free text through UnescapeCrashText. A line that doesn't fit its section
 * is skipped; only a bad first line rejects the text.
 */
#include "engine/crash/CrashReport.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>

namespace prelude {
namespace {

constexpr std::string_view kMagic = "prelude-crash-report ";

// Advances the caller's view past the newline. Without one, the whole remainder is the line and
// text becomes empty, so a cut-off last line is still parsed and the caller's loop ends.
std::string_view NextLine(std::string_view& text) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    return line;
}

template <class T>
bool ParseNumber(std::string_view text, T& out, int base = 10) {
    if (base == 16 && text.starts_with("0x")) text.remove_prefix(2);
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out, base);
    // from_chars stops at the first character it can't use, so the end check is what refuses
    // "12ab" in base 10. Empty text and values too large for T fail through ec.
    return ec == std::errc() && end == text.data() + text.size();
}

// "#3 0x00007f12... /usr/lib/libc.so.6+0x2a1b" or "#3 0x00007f12... ?"
std::optional<CrashFrame> ParseFrame(std::string_view line) {
    if (!line.starts_with('#')) return std::nullopt;
    std::size_t space = line.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    CrashFrame frame;
    if (!ParseNumber(line.substr(1, space - 1), frame.index)) return std::nullopt;
    std::string_view rest = line.substr(space + 1);
    space = rest.find(' ');
    if (space == std::string_view::npos || !ParseNumber(rest.substr(0, space), frame.address, 16)) return std::nullopt;
    rest.remove_prefix(space + 1);
    if (rest == "?") return frame;
    // Searches from the right because a path may itself hold "+0x": "/a+0x1/lib.so+0x20" gives
    // module "/a+0x1/lib.so" and offset 0x20.
    std::size_t plus = rest.rfind("+0x");
    if (plus == std::string_view::npos || !ParseNumber(rest.substr(plus + 1), frame.offset, 16)) return std::nullopt;
    frame.module = UnescapeCrashText(rest.substr(0, plus));
    return frame;
}

}  // namespace

std::optional<std::string> CrashReport::Field(std::string_view name) const {
    for (const auto& [key, value] : fields)
        if (key == name) return value;
    return std::nullopt;
}

// Compares names that are both already unescaped. The result points into modules, so it holds only
// until that vector changes or the report is destroyed.
const CrashModule* CrashReport::ModuleOf(const CrashFrame& frame) const {
    if (frame.module.empty()) return nullptr;
    for (const auto& module : modules)
        if (module.name == frame.module) return &module;
    return nullptr;
}

// ReportWriter::PutEscaped applies the same rules while a crash is being written, so a change here
// is needed there and in UnescapeCrashText too.
std::string EscapeCrashText(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // Bytes from 0x80 up, as in UTF-8, must pass unchanged. Where char is signed they would be
        // negative, count as below 0x20 and index hex out of range.
        auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    out += "\\x";
                    out += hex[c >> 4];
                    out += hex[c & 0xF];
                } else {
                    out += ch;
                }
        }
    }
    return out;
}

std::string UnescapeCrashText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        char e = text[++i];
        if (e == 'n') out += '\n';
        else if (e == 'r') out += '\r';
        else if (e == 't') out += '\t';
        else if (e == 'x' && i + 2 < text.size()) {
            unsigned value = 0;
            // Both digits must parse: \x1b gives the byte 0x1B and skips two characters, whereas
            // \xzz keeps its \x and the loop then copies zz.
            if (ParseNumber(text.substr(i + 1, 2), value, 16)) {
                out += static_cast<char>(value);
                i += 2;
            } else {
                out += "\\x";
            }
        } else {
            out += e;
        }
    }
    return out;
}

std::optional<CrashReport> ParseCrashReport(std::string_view text) {
    std::string_view first = NextLine(text);
    if (!first.starts_with(kMagic)) return std::nullopt;
    CrashReport report;
    if (!ParseNumber(first.substr(kMagic.size()), report.formatVersion)) return std::nullopt;

    enum class Section { Header, Frames, Modules, Log, Symbols } section = Section::Header;
    while (!text.empty()) {
        std::string_view line = NextLine(text);
        // Tested before the section rules. A log entry whose text is "end" is written with its
        // level in front, so it can't stop the parse early.
        if (line == "end") {
            report.complete = true;
            break;
        }
        if (line.starts_with("frames: ")) {
            section = Section::Frames;
            continue;
        }
        // Only "frames: " leaves the header, so a header field called modules or log stays a
        // field. The count after the colon isn't used; entries run until the next section line.
        if (section != Section::Header && line.starts_with("modules: ")) {
            section = Section::Modules;
            continue;
        }
        if (section != Section::Header && line.starts_with("log: ")) {
            section = Section::Log;
            continue;
        }
        if (section != Section::Header && line == "symbols:") {
            section = Section::Symbols;
            continue;
        }
        switch (section) {
            case Section::Header: {
                std::size_t colon = line.find(": ");
                if (colon == std::string_view::npos) break;
                report.fields.emplace_back(std::string(line.substr(0, colon)), UnescapeCrashText(line.substr(colon + 2)));
                break;
            }
            case Section::Frames:
                if (auto frame = ParseFrame(line)) report.frames.push_back(std::move(*frame));
                break;
            case Section::Modules: {
                std::size_t space = line.find(' ');
                if (space == std::string_view::npos) break;
                std::string_view id = line.substr(0, space);
                report.modules.push_back({id == "-" ? std::string() : std::string(id), UnescapeCrashText(line.substr(space + 1))});
                break;
            }
            case Section::Log: {
                std::size_t colon = line.find(": ");
                if (colon == std::string_view::npos) break;
                report.log.push_back({std::string(line.substr(0, colon)), UnescapeCrashText(line.substr(colon + 2))});
                break;
            }
            case Section::Symbols: {
                std::size_t space = line.find(' ');
                // The frame number is dropped, so a symbol belongs to its frame only by its
                // position in the vector.
                if (line.starts_with('#') && space != std::string_view::npos)
                    report.symbols.push_back(UnescapeCrashText(line.substr(space + 1)));
                break;
            }
        }
    }
    return report;
}

std::optional<CrashReport> ReadCrashReport(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return ParseCrashReport(text.str());
}

std::vector<std::filesystem::path> StoredCrashReports(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec), end;
    // A folder that can't be opened gives an empty list, and an error part-way ends the loop with
    // the files found so far.
    for (; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        std::error_code typeError;
        // A link is not a report, wherever it points: an uploader would send its target.
        bool regular = std::filesystem::is_regular_file(it->symlink_status(typeError));
        if (name.starts_with("crash-") && name.ends_with(".report") && regular) files.push_back(it->path());
    }
    // Names carry the time in milliseconds, so ordering by name would misplace a report made
    // when the count gained a digit; order by that number.
    auto stamp = [](const std::filesystem::path& p) {
        std::string name = p.filename().string();
        std::uint64_t ms = 0;
        std::size_t dash = name.find('-', 6);
        // The 6 is the length of "crash-", so crash-1700-42.report gives 1700. Without a second
        // dash the number stays 0 and the file sorts first; equal numbers fall back to the name.
        ParseNumber(std::string_view(name).substr(6, dash == std::string::npos ? 0 : dash - 6), ms);
        return std::make_pair(ms, name);
    };
    std::sort(files.begin(), files.end(), [&](const auto& a, const auto& b) { return stamp(a) < stamp(b); });
    return files;
}

}  // namespace prelude
