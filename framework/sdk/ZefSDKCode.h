/*
 * Names the integer codes that reach the OnResult handler, as constexpr values, so they can be
 * compared with the plain std::int32_t it receives or used as case labels.
 */
#pragma once
#include <cstdint>

namespace prelude {

// The codes of the SDK's result messages. 17 to 22 are unassigned.
struct ZefSDKCode {
    // Zero is an assigned code, so compare a result with a name instead of testing it for truth.
    static constexpr std::int32_t CODE_NO_NETWORK = 0;
    static constexpr std::int32_t CODE_INIT_SUCCESS = 1;
    static constexpr std::int32_t CODE_INIT_FAIL = 2;
    static constexpr std::int32_t CODE_UNINIT = 3;
    static constexpr std::int32_t CODE_LOGIN_SUCCESS = 4;
    static constexpr std::int32_t CODE_LOGIN_FAIL = 5;
    static constexpr std::int32_t CODE_LOGIN_TIMEOUT = 6;
    static constexpr std::int32_t CODE_UNLOGIN = 7;
    static constexpr std::int32_t CODE_LOGOUT_SUCCESS = 8;
    static constexpr std::int32_t CODE_LOGOUT_FAIL = 9;
    static constexpr std::int32_t CODE_PAY_SUCCESS = 10;
    static constexpr std::int32_t CODE_PAY_FAIL = 11;
    static constexpr std::int32_t CODE_PARAM_ERROR = 12;
    static constexpr std::int32_t CODE_PARAM_NOT_COMPLETE = 13;
    static constexpr std::int32_t CODE_SUBMIT_EXTRA_DADA_SUCCESS = 14;
    static constexpr std::int32_t CODE_UPDATE_URL = 15;
    static constexpr std::int32_t CODE_GET_ONLINE_TIME = 16;
    // Numbering resumes after the gap. Each value is written out because it has to match the
    // SDK's, so adding or reordering names must not renumber any.
    static constexpr std::int32_t CODE_SHARE_SUCCESS = 23;
    static constexpr std::int32_t CODE_SHARE_FAILED = 24;
    static constexpr std::int32_t CODE_UPDATE_SUCCESS = 25;
};

}  // namespace prelude
