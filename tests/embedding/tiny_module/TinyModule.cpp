// The smallest useful game module: one component type that reports each frame it runs.
#include "engine/core/ComponentRegistry.h"
#include "engine/core/EventLog.h"
#include "engine/core/FieldCodecs.h"
#include "engine/core/World.h"
#include "engine/module/ModuleAbi.h"

namespace {

class TinyTicker : public prelude::Component {
public:
    int step = 1;
    static void DescribeFields(prelude::FieldList<TinyTicker>& f) { f("step", &TinyTicker::step); }

protected:
    void Update() override {
        ticks_ += step;
        world().events().Emit({{"event", "tiny-tick"}, {"ticks", ticks_}});
    }

private:
    int ticks_ = 0;
};

}  // namespace

PRELUDE_MODULE(host) {
    prelude::RegisterComponent<TinyTicker>("TinyTicker");
    // The ABI version the package's config stated when the module was configured.
    host->world->events().Emit({{"event", "tiny-entry"}, {"module", host->moduleName}, {"packageAbi", TINY_PACKAGE_ABI}});
    return true;
}
