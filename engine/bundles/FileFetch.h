#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/AsyncOperation.h"

namespace prelude {

struct FileFetchState;

// Reads a file named by a file:// address (or a plain path) on a worker thread; the result
// arrives on the main thread in the next frame, at the point where finished operations are
// resumed, so a frame task polls `isDone()` or awaits it. It answers like a network request: an
// error text, or the bytes. Files larger than `maxBytes` are refused before they are read.
class FileFetch {
public:
    FileFetch() = default;  // none
    static FileFetch Get(std::string url, std::uint64_t maxBytes = 256ull << 20);

    explicit operator bool() const { return state_ != nullptr; }
    bool isDone() const;
    const std::optional<std::string>& error() const;
    const std::string& text() const;
    std::vector<std::uint8_t> bytes() const;
    const std::string& url() const;
    AsyncOperation::Awaiter operator co_await() const;

    // The path a file:// address names ("file:///a/b" is "/a/b"); other addresses answer none.
    static std::optional<std::string> PathOf(const std::string& url);

private:
    explicit FileFetch(std::shared_ptr<FileFetchState> state) : state_(std::move(state)) {}
    std::shared_ptr<FileFetchState> state_;
};

}  // namespace prelude
