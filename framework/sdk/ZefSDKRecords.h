#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/json/JsonReader.h"

namespace prelude {

// A string of a record that may be none (written as JSON null).
using SdkString = std::optional<std::string>;

// A member whose text does not read as the number or boolean the record needs, or a document
// of the wrong shape (not an object, a required member missing).
class SdkFormatError : public JsonError {
public:
    using JsonError::JsonError;
};

// How the SDK's documents are read: every member through its text form, numbers and booleans
// parsed back from that text, so "123" and 123 read alike and "True" is a boolean.
namespace sdk_text {
// The text form: a scalar's own text, the JSON text of an array or object.
std::string Of(const JsonValue& value);
std::int32_t ParseInt(std::string_view text, std::string_view member);
std::int64_t ParseLong(std::string_view text, std::string_view member);
// "True" / "False" in any letter case.
bool ParseBool(std::string_view text, std::string_view member);
// "True" or "False", as the SDK's own side prints a boolean.
const char* BoolText(bool value);
}  // namespace sdk_text

// The result of a login.
struct ZefSDKLoginResult {
    bool isSuc = false;
    std::int32_t userID = 0;
    SdkString sdkUserID;
    SdkString userName;
    bool isAdult = false;
    SdkString token;
    std::int64_t timestamp = 0;
    SdkString extend;
    SdkString errorMsg;

    // None for a missing payload or text that is not JSON. SdkFormatError for JSON that is not an
    // object or a member that does not read as its type.
    static std::optional<ZefSDKLoginResult> parseSDKLoginResult(const SdkString& jsonData);
};

// The SDK's parameters.
class ZefSDKParamsBean {
public:
    ZefSDKParamsBean() = default;
    // JsonParseError for text that is not JSON, SdkFormatError for a document of the wrong shape.
    explicit ZefSDKParamsBean(const SdkString& param);

    std::string appId, appKey, channelId, channelName, subChannelId, subChannelName, deviceId, commonData, sdkExtension,
        sdkVersionCode, sdkVersion, channelSdkVersion, idfa, imei, packageVersion, packageName, networkType;
    std::int32_t isEmulator = 0;  // 1 when the SDK reports an emulator
    std::string osVersion;
};

// A logged-in user.
class ZefUserBean {
public:
    ZefUserBean() = default;
    // JsonParseError for text that is not JSON; SdkFormatError when a member is missing or
    // "uid" is not a whole number.
    explicit ZefUserBean(const SdkString& param);

    std::string userId;
    std::string userName;
    std::string token;
    std::int64_t uid = 0;
    std::string extension;
};

struct ZefSDKFriend {
    ZefSDKFriend() = default;
    ZefSDKFriend(std::int32_t roleId, std::int32_t intimacy, std::int32_t nexusId, SdkString nexusName)
        : roleId(roleId), intimacy(intimacy), nexusId(nexusId), nexusName(std::move(nexusName)) {}
    std::int32_t roleId = 0;
    std::int32_t intimacy = 0;
    std::int32_t nexusId = 0;
    SdkString nexusName;
};

struct ZefFriendBean : ZefSDKFriend {
    using ZefSDKFriend::ZefSDKFriend;
};

// Role data reported to the SDK; the two record classes differ only in their friend type.
template <class Friend>
struct ExtraGameDataOf {
    static constexpr std::int32_t TYPE_SELECT_SERVER = 1;
    static constexpr std::int32_t TYPE_CREATE_ROLE = 2;
    static constexpr std::int32_t TYPE_ENTER_GAME = 3;
    static constexpr std::int32_t TYPE_LEVEL_UP = 4;
    static constexpr std::int32_t TYPE_EXIT_GAME = 5;

    std::int32_t dataType = 0;
    SdkString roleID;
    SdkString roleName;
    SdkString roleLevel;
    SdkString roleLevelModifyTime;
    std::int32_t serverID = 0;
    SdkString serverName;
    std::int32_t moneyNum = 0;
    std::int32_t vipLevel = 0;
    std::int64_t roleCreateTime = 0;
    SdkString zoneID = "0";
    SdkString zoneName = "无";
    std::int32_t professionID = 0;
    SdkString professionName = "无";
    SdkString gender = "无";
    std::int32_t power = 0;
    std::int32_t partyID = 0;
    SdkString partyName = "无";
    std::int32_t partyRoleID = 0;
    SdkString partyRoleName = "无";
    std::optional<std::vector<Friend>> friends;
    SdkString JsonFriend;
};

struct ZefSDKExtraGameData : ExtraGameDataOf<ZefSDKFriend> {};
struct ZefSDKExtraGameBean : ExtraGameDataOf<ZefFriendBean> {};

// A payment order, first form.
struct ZefSDKPayParams {
    SdkString gameOrderID, productID, productName, productDesc;
    std::int32_t price = 0, buyNum = 0, exchangeRatio = 0;
    SdkString roleID, roleName;
    std::int32_t roleLevel = 0;
    SdkString vipLevel;
    std::int32_t coinNum = 0;
    SdkString serverID, serverName, orderID, extension;
};

// A payment order as Pay sends it.
struct ZefSDKPayParams2 {
    SdkString cpOrderId, orderId, roleId, roleName;
    std::int32_t roleLevel = 0;
    SdkString vip;
    std::int32_t coinNum = 0;
    SdkString serverId, serverName, productId, productName, productDesc;
    float price = 0;
    std::int32_t amount = 0;
    SdkString productExt;

    // One error-level line per field, "name:value".
    void printPayParamsForDebug() const;
};

struct ZefPayBean {
    SdkString orderId, cpOrderId, roleId, roleName;
    std::int32_t roleLevel = 0;
    SdkString vip, serverId, serverName, productId, productName, productDesc;
    float price = 0;
    std::int32_t amount = 0;
    SdkString productExt;
};

struct ZefBaseBean {
    SdkString callbackType, code, data;
};

}  // namespace prelude
