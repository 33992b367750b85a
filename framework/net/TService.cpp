/*
 * Static front for frame tasks on one shared service object: each Run or Stop checks for
 * application quit, fetches the instance and forwards to its task methods. A null handle tells the
 * caller that no task was started.
 */
#include "framework/net/TService.h"

namespace prelude {

bool TService::lobbyTestMode = true;

namespace {
StaticReset resetLobbyTestMode([] { TService::lobbyTestMode = true; });
}

TaskHandle TService::Run(FrameTask iterationResult) {
    // Tested before Instance(), so a late call during shutdown does not touch the singleton at
    // all.
    if (applicationIsQuitting()) return nullptr;
    TService* service = Instance();
    return service ? service->StartTask(std::move(iterationResult)) : nullptr;
}

TaskHandle TService::Run(const std::string& iterationResult) {
    if (applicationIsQuitting()) return nullptr;
    TService* service = Instance();
    return service ? service->StartTask(iterationResult) : nullptr;
}

void TService::Stop(const TaskHandle& iterationResult) {
    if (applicationIsQuitting()) return;
    if (TService* service = Instance()) service->StopTask(iterationResult);
}

void TService::Stop(const std::string& iterationResult) {
    if (applicationIsQuitting()) return;
    if (TService* service = Instance()) service->StopTask(iterationResult);
}

void TService::OnDestroy() {
    Singleton<TService>::OnDestroy();
    StopAllTasks();
}

}  // namespace prelude
