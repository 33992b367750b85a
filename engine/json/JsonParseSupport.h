#pragma once
// Shared by the reader and the writer's parser so that both describe bad text the same way.
#include <cstddef>
#include <string>
#include <string_view>

namespace prelude::json_detail {

// The reason part of one of nlohmann's parse messages, without its own position, which refers
// to the rewritten text rather than the caller's.
std::string ParserReason(const std::string& message);

// Offset of the bracket that opens nesting level `depth` (1 = outermost), strings skipped; the
// end of the text when nesting never gets that deep.
std::size_t OffsetOfDepth(std::string_view text, int depth);

std::string DepthReason(int maxDepth);

}  // namespace prelude::json_detail
