#include "engine/bundles/FileFetch.h"

#include <filesystem>
#include <fstream>
#include <future>

#include <fmt/format.h>

#include "engine/core/BackgroundJobs.h"
#include "engine/core/World.h"

namespace prelude {

struct ReadResult {
    std::optional<std::string> error;
    std::string data;
};

// Coroutines here are member functions: clang 14 cannot build free coroutines with the fuzzing
// instrumentation.
struct FileFetchState {
    std::string url;
    AsyncOperation op;
    std::optional<std::string> error;
    std::string data;

    FrameTask Deliver(std::shared_ptr<FileFetchState> self, std::future<ReadResult> result);
};

namespace {

ReadResult ReadWhole(const std::string& path, std::uint64_t maxBytes) {
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    if (ec) return {fmt::format("Cannot read file {}: {}", path, ec.message()), {}};
    if (size > maxBytes) return {fmt::format("Cannot read file {}: {} bytes, more than the {} allowed", path, size, maxBytes), {}};
    std::ifstream in(path, std::ios::binary);
    std::string data(static_cast<std::size_t>(size), '\0');
    if (!in.read(data.data(), static_cast<std::streamsize>(size))) return {fmt::format("Cannot read file {}", path), {}};
    return {std::nullopt, std::move(data)};
}

// The read overlaps one frame of work and is delivered in the next one, waiting there for the rest
// of it if need be: a local file is quick, and every run, fast clock or not, sees it done on the
// same frame.
}  // namespace

FrameTask FileFetchState::Deliver(std::shared_ptr<FileFetchState> self, std::future<ReadResult> result) {
    co_await WaitNextFrame{};
    auto r = result.get();
    self->error = std::move(r.error);
    self->data = std::move(r.data);
    self->op.Complete(self->error.value_or(""));
}

std::optional<std::string> FileFetch::PathOf(const std::string& url) {
    constexpr std::string_view scheme = "file://";
    if (url.rfind(scheme, 0) == 0) return url.substr(scheme.size());
    if (url.find("://") != std::string::npos) return std::nullopt;
    return url;
}

FileFetch FileFetch::Get(std::string url, std::uint64_t maxBytes) {
    auto state = std::make_shared<FileFetchState>();
    state->url = url;
    auto path = PathOf(url);
    if (!path) {
        state->error = fmt::format("Unsupported address {}", url);
        state->op.Complete(*state->error);
        return FileFetch(state);
    }
    auto result = BackgroundJobs::Run([path = *path, maxBytes] { return ReadWhole(path, maxBytes); });
    World::Current().scheduler().Start(state->Deliver(state, std::move(result)), nullptr, "FileFetch " + url);
    return FileFetch(state);
}

bool FileFetch::isDone() const { return state_->op.isDone(); }
const std::optional<std::string>& FileFetch::error() const { return state_->error; }
const std::string& FileFetch::text() const { return state_->data; }
std::vector<std::uint8_t> FileFetch::bytes() const { return {state_->data.begin(), state_->data.end()}; }
const std::string& FileFetch::url() const { return state_->url; }
AsyncOperation::Awaiter FileFetch::operator co_await() const { return state_->op.operator co_await(); }

}  // namespace prelude
