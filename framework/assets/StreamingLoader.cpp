/*
 * Each read awaits one FileFetch, then sets `error` and its own result field; the other result
 * field keeps what an earlier read left there until Clean.
 */
#include "framework/assets/StreamingLoader.h"

#include "engine/bundles/FileFetch.h"

namespace prelude {

FrameTask StreamingLoader::ReadAllBytes(std::string path) {
    FileFetch request = FileFetch::Get(path);
    co_await request;
    error = request.error().value_or("");
    bytes = request.bytes();
}

FrameTask StreamingLoader::ReadAllText(std::string path) {
    FileFetch request = FileFetch::Get(path);
    co_await request;
    error = request.error().value_or("");
    text = request.text();
}

void StreamingLoader::Clean() {
    bytes.reset();
    text.clear();
    error.clear();
}

}  // namespace prelude
