#include "framework/services/GamePlayLog.h"

namespace prelude {

void GamePlayLog::LogOut() {}

void GamePlayLog::Mainscr(std::int64_t /*loadingStartTime*/) {}

}  // namespace prelude
