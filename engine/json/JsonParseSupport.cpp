/*
 * Words parse failures and finds where nesting gets too deep, for the builders that stop on
 * either. Both scans work on plain text and need no parsed tree.
 */
#include "engine/json/JsonParseSupport.h"

namespace prelude::json_detail {

std::string ParserReason(const std::string& message) {
    // "[json.exception.parse_error.101] parse error at line L, column C: <reason>" or
    // "[json.exception.out_of_range.406] <reason>"
    std::string_view reason = message;
    // Each prefix is cut only when its end is found, so a message of another form comes back
    // whole.
    if (reason.starts_with('[')) {
        std::size_t close = reason.find("] ");
        if (close != std::string_view::npos) reason.remove_prefix(close + 2);
    }
    if (reason.starts_with("parse error")) {
        std::size_t colon = reason.find(": ");
        if (colon != std::string_view::npos) reason.remove_prefix(colon + 2);
    }
    return std::string(reason);
}

// In "[[1]]" depth 2 gives offset 1. Brackets are only counted, not matched by type.
std::size_t OffsetOfDepth(std::string_view text, int depth) {
    int level = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"') {
            // A backslash takes the next byte with it, so an escaped quote does not end the
            // string.
            for (++i; i < text.size() && text[i] != '"'; ++i)
                if (text[i] == '\\') ++i;
        } else if (c == '[' || c == '{') {
            if (++level == depth) return i;
        } else if (c == ']' || c == '}') {
            --level;
        }
    }
    return text.size();
}

std::string DepthReason(int maxDepth) { return "nesting is deeper than " + std::to_string(maxDepth) + " levels"; }

}  // namespace prelude::json_detail
