/*
 * Keeps the process's single SDK object and turns game records into the JSON text meant for the
 * SDK. Instance() makes the Android implementation on demand, and ResetInstance() destroys it so
 * that a later call starts afresh. The three encoders share no state with that object: they build
 * a document member by member in a fixed order, with Str() mapping absent strings to null, and
 * return the written text.
 */
#include "framework/sdk/ZefSDKInterface.h"

#include "engine/core/Log.h"
#include "engine/core/StaticState.h"
#include "engine/json/JsonWriter.h"
#include "framework/sdk/SDKInterfaceAndroid.h"

namespace prelude {

// Sole owner of the object. Instance() lends out a raw pointer, so one kept across ResetInstance()
// dangles and has to be fetched again.
std::unique_ptr<ZefSDKInterface> ZefSDKInterface::_instance;

void ZefSDKInterface::ResetInstance() { _instance.reset(); }

namespace {
// Constructing this object during static initialisation is what hands the reset over to
// StaticReset; the variable itself is not used afterwards.
StaticReset reset([] { ZefSDKInterface::ResetInstance(); });
}

ZefSDKInterface* ZefSDKInterface::Instance() {
    // Kept only once construction succeeded, so a failed read of the activity is tried again.
    if (!_instance) _instance = std::make_unique<SDKInterfaceAndroid>();
    return _instance.get();
}

namespace {

// An absent string becomes JSON null while an empty one stays "", so the key is written either way
// and the two cases remain distinct.
Json Str(const SdkString& s) { return s ? Json(*s) : Json(nullptr); }

}  // namespace

// Keys are not always the field names: roleCreateTime goes out as createTime and
// roleLevelModifyTime as levelTime. roleLevel is an optional string here and vipLevel is not, the
// reverse of EncodePayParams.
std::string ZefSDKInterface::EncodeGameData(const ZefSDKExtraGameData& data) {
    Json j = NewJsonObject();
    AppendMember(j, "dataType", data.dataType);
    AppendMember(j, "roleID", Str(data.roleID));
    AppendMember(j, "roleName", Str(data.roleName));
    AppendMember(j, "roleLevel", Str(data.roleLevel));
    AppendMember(j, "vipLevel", data.vipLevel);
    AppendMember(j, "createTime", data.roleCreateTime);
    AppendMember(j, "levelTime", Str(data.roleLevelModifyTime));
    AppendMember(j, "moneyNum", data.moneyNum);
    AppendMember(j, "zoneID", Str(data.zoneID));
    AppendMember(j, "zoneName", Str(data.zoneName));
    AppendMember(j, "serverID", data.serverID);
    AppendMember(j, "serverName", Str(data.serverName));
    AppendMember(j, "professionID", data.professionID);
    AppendMember(j, "professionName", Str(data.professionName));
    AppendMember(j, "gender", Str(data.gender));
    AppendMember(j, "power", data.power);
    AppendMember(j, "partyID", data.partyID);
    AppendMember(j, "partyName", Str(data.partyName));
    AppendMember(j, "partyRoleID", data.partyRoleID);
    AppendMember(j, "partyRoleName", Str(data.partyRoleName));
    AppendMember(j, "JsonFriend", Str(data.JsonFriend));
    std::string text = WriteJson(j);
    Log::Info("SubmitZefSDKExtraGameData:" + text);
    return text;
}

std::string ZefSDKInterface::EncodePayParams(const ZefSDKPayParams& data) {
    Json j = NewJsonObject();
    AppendMember(j, "gameOrderID", Str(data.gameOrderID));
    AppendMember(j, "productID", Str(data.productID));
    AppendMember(j, "productName", Str(data.productName));
    AppendMember(j, "productDesc", Str(data.productDesc));
    AppendMember(j, "price", data.price);
    AppendMember(j, "buyNum", data.buyNum);
    AppendMember(j, "exchangeRatio", data.exchangeRatio);
    AppendMember(j, "serverID", Str(data.serverID));
    AppendMember(j, "serverName", Str(data.serverName));
    AppendMember(j, "roleID", Str(data.roleID));
    AppendMember(j, "roleName", Str(data.roleName));
    AppendMember(j, "roleLevel", data.roleLevel);
    AppendMember(j, "vipLevel", Str(data.vipLevel));
    AppendMember(j, "coinNum", data.coinNum);
    AppendMember(j, "orderID", Str(data.orderID));
    AppendMember(j, "extension", Str(data.extension));
    return WriteJson(j);
}

// orderId is written under "orderID", while cpOrderId, roleId and the other ids keep their field
// spelling, so a key cannot be derived from its field name.
std::string ZefSDKInterface::EncodePayParams2(const ZefSDKPayParams2& data) {
    Json j = NewJsonObject();
    AppendMember(j, "cpOrderId", Str(data.cpOrderId));
    AppendMember(j, "orderID", Str(data.orderId));
    AppendMember(j, "roleId", Str(data.roleId));
    AppendMember(j, "roleName", Str(data.roleName));
    AppendMember(j, "roleLevel", data.roleLevel);
    AppendMember(j, "vip", Str(data.vip));
    AppendMember(j, "coinNum", data.coinNum);
    AppendMember(j, "serverId", Str(data.serverId));
    AppendMember(j, "serverName", Str(data.serverName));
    AppendMember(j, "productId", Str(data.productId));
    AppendMember(j, "productName", Str(data.productName));
    AppendMember(j, "productDesc", Str(data.productDesc));
    AppendMember(j, "price", JsonFloat(data.price));
    AppendMember(j, "amount", data.amount);
    AppendMember(j, "productExt", Str(data.productExt));
    std::string text = WriteJson(j);
    Log::Info("PAY Params to string:" + text);
    return text;
}

}  // namespace prelude
