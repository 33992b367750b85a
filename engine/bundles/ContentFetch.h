#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/bundles/FileFetch.h"
#include "engine/net/HttpRequest.h"

namespace prelude {

// Reads content by its address: from the content server over http(s)://, or from a file://
// address or a path when a build is tried out from a folder. Either way it answers the same: an
// error text, or the bytes, on the main thread; a frame task polls `isDone()` or awaits it.
class ContentFetch {
public:
    static ContentFetch Get(const std::string& url, std::uint64_t maxBytes = 256ull << 20);

    bool isDone() const;
    const std::optional<std::string>& error() const;
    const std::string& text() const;
    std::vector<std::uint8_t> bytes() const;
    AsyncOperation::Awaiter operator co_await() const;

private:
    explicit ContentFetch(std::variant<HttpRequest, FileFetch> source) : source_(std::move(source)) {}
    std::variant<HttpRequest, FileFetch> source_;
};

}  // namespace prelude
