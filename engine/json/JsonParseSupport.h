#pragma once
// Shared by the reader and the writer's parser so that both describe bad text the same way.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "engine/json/JsonError.h"
#include "engine/json/JsonQuotes.h"

namespace prelude::json_detail {

// The reason part of one of nlohmann's parse messages, without its own position, which refers
// to the rewritten text rather than the caller's.
std::string ParserReason(const std::string& message);

// Offset of the bracket that opens nesting level `depth` (1 = outermost), strings skipped; the
// end of the text when nesting never gets that deep.
std::size_t OffsetOfDepth(std::string_view text, int depth);

std::string DepthReason(int maxDepth);

// Runs the strict parser over `text` (single quotes allowed) into `builder`, which has
// errorOffset, errorReason and tooDeep as the reader's and the writer's builders do. Bad text
// raises JsonParseError pointing into `text` and naming `origin`.
template <class Builder>
void SaxParse(std::string_view text, Builder& builder, int maxDepth, std::string_view origin) {
    // The parser underneath would end the text at a NUL byte and take what follows for nothing;
    // JSON text holds none, inside strings or out.
    if (auto nul = text.find('\0'); nul != std::string_view::npos)
        throw JsonParseError::At(text, nul, "a NUL byte, which JSON text cannot hold", std::string(origin));
    DoubleQuotedText strict(text);
    std::string_view input = strict.text();
    if (nlohmann::json::sax_parse(input.begin(), input.end(), &builder)) return;
    if (builder.tooDeep)
        throw JsonParseError::At(text, strict.SourceOffset(OffsetOfDepth(input, maxDepth + 1)), DepthReason(maxDepth),
                                 std::string(origin));
    throw JsonParseError::At(text, strict.SourceOffset(builder.errorOffset), builder.errorReason, std::string(origin));
}

}  // namespace prelude::json_detail
