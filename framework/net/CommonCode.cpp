/*
 * Gives the static settings of CommonCode their starting values and registers a callback that
 * assigns the same values again. The fields are plain shared state with no lock or validation, so
 * a reader sees whatever was assigned last.
 */
#include "framework/net/CommonCode.h"

#include "engine/core/StaticState.h"

namespace prelude {

CommonCode::PlatformType CommonCode::platformType = CommonCode::PlatformType::UNKNOWN;
CommonCode::InviteType CommonCode::inviteType = CommonCode::InviteType::NORMAL;
CommonCode::SmsAlarm CommonCode::smsAlarm = CommonCode::SmsAlarm::Allow;
CommonCode::PushAlarm CommonCode::pushAlarm = CommonCode::PushAlarm::Allow;
CommonCode::PushNightAlarm CommonCode::pushNightAlarm = CommonCode::PushNightAlarm::Allow;
bool CommonCode::updatePushOption = false;
CommonCode::Market CommonCode::market = CommonCode::Market::Google;
CommonCode::Os CommonCode::os = CommonCode::Os::Android;
bool CommonCode::iosCheck = false;

namespace {
// This list mirrors the initialisers above line for line. A field added to one but not the other
// would carry its old value through a reset, so change both together.
StaticReset reset([] {
    CommonCode::platformType = CommonCode::PlatformType::UNKNOWN;
    CommonCode::inviteType = CommonCode::InviteType::NORMAL;
    CommonCode::smsAlarm = CommonCode::SmsAlarm::Allow;
    CommonCode::pushAlarm = CommonCode::PushAlarm::Allow;
    CommonCode::pushNightAlarm = CommonCode::PushNightAlarm::Allow;
    CommonCode::updatePushOption = false;
    CommonCode::market = CommonCode::Market::Google;
    CommonCode::os = CommonCode::Os::Android;
    CommonCode::iosCheck = false;
});
}  // namespace

}  // namespace prelude
