#pragma once
// One headless GLES context for every test of a program, made on first use; the GLES objects of
// the tests live within it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/gles/GlesContext.h"
#include "engine/gles/GlesFramebuffer.h"

namespace prelude::test {

inline GlesContext& SharedGlesContext() {
    static const std::unique_ptr<GlesContext> context = [] {
        auto made = GlesContext::Headless();
        if (!made) ADD_FAILURE() << made.error().Text();
        return made ? std::move(*made) : nullptr;
    }();
    return *context;
}

// The colour formats the shared context's extensions allow.
inline GlesColorFormats SharedContextFormats() {
    return GlesColorFormats([](std::string_view name) { return SharedGlesContext().HasExtension(name); });
}

}  // namespace prelude::test
