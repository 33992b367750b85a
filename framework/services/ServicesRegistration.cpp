/*
 * Enters the push, crash-report and quality-test component types in the component registry, each
 * under a fixed name that repeats its class name and identifies it there.
 */
#include "framework/services/ServicesRegistration.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldCodecs.h"
#include "framework/services/CrashReportManager.h"
#include "framework/services/QualitySettingTest.h"
#include "framework/services/TPushManager.h"

namespace prelude {

void RegisterServicesComponents() {
    RegisterComponent<TPushManager>("TPushManager");
    RegisterComponent<CrashReportManager>("CrashReportManager");
    RegisterComponent<QualitySettingTest>("QualitySettingTest");
}

}  // namespace prelude
