// Fuzz target for the scene and template loader: document text to live objects with every
// component type the client registers, then a copy of each root. Beyond not crashing, the only
// way a document may fail is a failed Result (whose error names the file and the place); any
// exception escapes and counts as a finding.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/Document.h"
#include "engine/core/Log.h"
#include "engine/core/StaticState.h"
#include "engine/core/World.h"
#include "framework/Registration.h"

namespace {

using namespace prelude;

// A document with "objects" is read as a scene (a dangling reference fails it), any other as a
// template (built with such a field left empty).
void Load(const std::string& text) {
    World world{WorldOptions{}};
    if (text.find("\"objects\"") != std::string::npos) {
        auto document = SceneDocument::Parse(text, "fuzz.json");
        if (!document) return;
        if (auto roots = document->Instantiate(world, nullptr))
            for (SceneObject* root : *roots) CloneObject(*root);
    } else if (auto made = Template::FromText(text, "fuzz.json")) {
        if (SceneObject* root = (*made)->Instantiate()) CloneObject(*root);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        Log::SetConsole(false);
        RegisterFrameworkComponents();
        return true;
    }();
    (void)ready;
    Load(std::string(reinterpret_cast<const char*>(data), size));
    ResetStaticState();
    return 0;
}
