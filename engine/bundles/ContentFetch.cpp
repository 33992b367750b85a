/*
 * Chooses an HTTP or a file source from the address when a fetch starts, then forwards every later
 * call to whichever one the variant holds.
 */
#include "engine/bundles/ContentFetch.h"

namespace prelude {

ContentFetch ContentFetch::Get(const std::string& url, std::uint64_t maxBytes) {
    // Anything without one of these exact lower-case prefixes, plain paths included, goes to
    // FileFetch.
    if (url.starts_with("http://") || url.starts_with("https://"))
        return ContentFetch(HttpRequest::Send({.url = url, .maxBytes = static_cast<std::size_t>(maxBytes)}));
    return ContentFetch(FileFetch::Get(url, maxBytes));
}

bool ContentFetch::isDone() const {
    return std::visit([](const auto& source) { return source.isDone(); }, source_);
}

const std::optional<std::string>& ContentFetch::error() const {
    // The spelled-out reference return type matters, here and in text(): without it the lambda
    // would return a copy, and the caller would get a reference to a destroyed temporary.
    return std::visit([](const auto& source) -> const std::optional<std::string>& { return source.error(); }, source_);
}

const std::string& ContentFetch::text() const {
    return std::visit([](const auto& source) -> const std::string& { return source.text(); }, source_);
}

std::vector<std::uint8_t> ContentFetch::bytes() const {
    return std::visit([](const auto& source) { return source.bytes(); }, source_);
}

AsyncOperation::Awaiter ContentFetch::operator co_await() const {
    return std::visit([](const auto& source) { return source.operator co_await(); }, source_);
}

}  // namespace prelude
