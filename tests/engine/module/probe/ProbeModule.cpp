// A small module for the loader's tests. One source builds several variants (see
// tests/engine/module/modules.cmake): PROBE_REFUSES makes its entry point refuse, PROBE_ABI
// exports another ABI version, PROBE_THROWS makes its entry point raise, PROBE_CRASHES makes it
// fault in a function of its own.
#include <sys/mman.h>

#include <stdexcept>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/EventLog.h"
#include "engine/core/FieldCodecs.h"
#include "engine/core/World.h"
#include "engine/module/ModuleAbi.h"

namespace {

// Tells the test, by an event, that a component of the module's own type ran its first frame
// with the field the scene document gave it.
class ModuleProbe : public prelude::Component {
public:
    int answer = 0;
    static void DescribeFields(prelude::FieldList<ModuleProbe>& f) { f("answer", &ModuleProbe::answer); }

protected:
    void Start() override { world().events().Emit({{"event", "probe"}, {"answer", answer}}); }
};

// A fault no sanitizer claims first: the page is mapped but not accessible.
[[maybe_unused]] [[gnu::noinline]] void ProbeCrashInModule() {
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile int*>(page) = 1;
}

[[maybe_unused]] const char* kProbeScene = R"({"objects": [{"name": "Probe", "components": [{"type": "ModuleProbe", "answer": 42}]}]})";

}  // namespace

#ifdef PROBE_ABI
extern "C" __attribute__((visibility("default"))) const std::uint32_t PreludeModuleAbiVersion = PROBE_ABI;
extern "C" __attribute__((visibility("default"))) bool PreludeModuleEntry(prelude::ModuleHost*) { return true; }
#else
PRELUDE_MODULE(host) {
#if defined(PROBE_REFUSES)
    return false;
#elif defined(PROBE_THROWS)
    throw std::runtime_error("the probe was told to fail");
#elif defined(PROBE_CRASHES)
    ProbeCrashInModule();
#endif
    prelude::RegisterComponent<ModuleProbe>("ModuleProbe");
    host->world->AddSceneSource([](const std::string& sceneName, std::string& origin) -> std::optional<std::string> {
        if (sceneName != "probe") return std::nullopt;
        origin = "probe module";
        return kProbeScene;
    });
    return true;
}
#endif
