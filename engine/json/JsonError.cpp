/*
 * Works out the line and column of a byte offset in bad text and composes the message of the parse
 * error that carries them.
 */
#include "engine/json/JsonError.h"

#include <algorithm>

namespace prelude {

// The base is built before the members, so the message copies reason and origin before they are
// moved from.
JsonParseError::JsonParseError(std::string reason, std::size_t offset, std::size_t line, std::size_t column, std::string origin)
    : JsonError((origin.empty() ? "" : origin + ": ") + "JSON parse error at line " + std::to_string(line) + ", column " +
                std::to_string(column) + " (offset " + std::to_string(offset) + "): " + reason),
      reason_(std::move(reason)), origin_(std::move(origin)), offset_(offset), line_(line), column_(column) {}

JsonParseError JsonParseError::At(std::string_view text, std::size_t offset, std::string reason, std::string origin) {
    offset = std::min(offset, text.size());
    std::string_view before = text.substr(0, offset);
    std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    std::size_t lineStart = before.rfind('\n');
    // Columns count bytes after the last newline: in "ab\ncd" offset 4 follows a newline at 2,
    // which gives column 2.
    std::size_t column = lineStart == std::string_view::npos ? offset + 1 : offset - lineStart;
    return JsonParseError(std::move(reason), offset, line, column, std::move(origin));
}

}  // namespace prelude
