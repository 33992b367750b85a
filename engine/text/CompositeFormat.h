#pragma once
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "engine/text/FormatArg.h"
#include "engine/text/NumberFormat.h"

namespace prelude {

// Fills a .NET-style composite pattern: "{index[,alignment][:format]}" items, "{{" and "}}" for
// literal braces. The alignment pads to that many characters (code points), on the left when
// positive and on the right when negative; the format goes to FormatValue. Indexes and
// alignments are capped at 1,000,000 as .NET does, which also bounds what a pattern from
// outside can make us allocate.
//
// FormatError (with the pattern offset) for an index with no value, an unmatched brace, an
// item that is not well formed, or a format its value cannot take.
std::string FormatComposite(std::string_view pattern, std::span<const FormatArg> args);

inline std::string FormatComposite(std::string_view pattern, std::initializer_list<FormatArg> args) {
    return FormatComposite(pattern, std::span<const FormatArg>(args.begin(), args.size()));
}

}  // namespace prelude
