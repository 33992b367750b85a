/*
 * One static slot shares ownership of the back end, so a pointer from installed() is only sure to
 * live until the next Install or reset.
 */
#include "engine/render/StageBackend.h"

#include "engine/core/StaticState.h"

namespace prelude {
namespace {

std::shared_ptr<StageBackend>& Installed() {
    static std::shared_ptr<StageBackend> backend;
    static StaticReset reset([] { backend.reset(); });
    return backend;
}

}  // namespace

void StageBackend::Install(std::shared_ptr<StageBackend> backend) { Installed() = std::move(backend); }

StageBackend* StageBackend::installed() { return Installed().get(); }

}  // namespace prelude
