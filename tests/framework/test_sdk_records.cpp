#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "framework/sdk/ZefSDKInterface.h"
#include "framework/sdk/ZefSDKRecords.h"
#include "tests/harness/Harness.h"

using namespace prelude;
using prelude::test::Harness;

namespace {

// Searches captured lines of every level, which is what the checks for leaked secrets need.
bool AnyLogContains(const std::string& fragment) {
    for (auto& line : Log::Captured())
        if (line.text.find(fragment) != std::string::npos) return true;
    return false;
}

// Keeps the order of capture and drops the level, so a test can compare the complete error output.
std::vector<std::string> ErrorLines() {
    std::vector<std::string> out;
    for (auto& line : Log::Captured())
        if (line.level == LogLevel::Error) out.push_back(line.text);
    return out;
}

}  // namespace

// Members are read through their text form, so 123 and "123" give the same user id, and 'TRUE'
// counts as true.
TEST(ZefSDKLoginResult, ParsesEachMemberThroughItsText) {
    Harness h;
    struct Row {
        const char* what;
        SdkString payload;
        // When this is false no record is expected, and the expect member is not looked at.
        bool parsed;
        ZefSDKLoginResult expect;
    };
    // Expected result of the fullest row. It includes a negative id, a timestamp too large for 32
    // bits, and an object kept as compact JSON text in extend.
    ZefSDKLoginResult full;
    full.isSuc = true;
    full.userID = -7;
    full.sdkUserID = "s-1";
    full.userName = "ada";
    full.isAdult = false;
    full.token = "tok-123";
    full.timestamp = 1700000000123;
    full.extend = "{\"vip\":1}";
    full.errorMsg = "";
    ZefSDKLoginResult first;
    first.isSuc = true;
    first.userID = 123;
    // That payload has no success member, so isSuc keeps its default.
    ZefSDKLoginResult asText;
    asText.userID = 123;
    // The first three rows hold nothing that parses as JSON, and the parser answers none for them
    // instead of throwing.
    const Row rows[] = {
        {"none", std::nullopt, false, {}},
        {"not JSON", std::string("user_id=123"), false, {}},
        {"empty", std::string(""), false, {}},
        {"success and user_id, no token", std::string(R"({"success": true, "user_id": 123})"), true, first},
        {"user_id as a string", std::string(R"({"user_id": "123"})"), true, asText},
        {"every member, single quotes, booleans as text in any case",
         std::string("{'success':'TRUE','user_id':-7,'sdk_user_id':'s-1','user_name':'ada','is_adult':'false','token':'tok-123',"
                     "'timestamp':'1700000000123','extend':{'vip':1},'error_msg':'','unknown':1}"),
         true, full},
        {"null strings stay none", std::string(R"({"token": null, "user_name": null})"), true, {}},
    };
    for (auto& row : rows) {
        auto got = ZefSDKLoginResult::parseSDKLoginResult(row.payload);
        // Stops at the first row whose outcome is wrong, since comparing members needs a value on
        // both sides.
        ASSERT_EQ(got.has_value(), row.parsed) << row.what;
        if (!got) continue;
        EXPECT_EQ(got->isSuc, row.expect.isSuc) << row.what;
        EXPECT_EQ(got->userID, row.expect.userID) << row.what;
        EXPECT_EQ(got->sdkUserID, row.expect.sdkUserID) << row.what;
        EXPECT_EQ(got->userName, row.expect.userName) << row.what;
        EXPECT_EQ(got->isAdult, row.expect.isAdult) << row.what;
        EXPECT_EQ(got->token, row.expect.token) << row.what;
        EXPECT_EQ(got->timestamp, row.expect.timestamp) << row.what;
        EXPECT_EQ(got->extend, row.expect.extend) << row.what;
        EXPECT_EQ(got->errorMsg, row.expect.errorMsg) << row.what;
    }
    // One line is due for each payload, including those that give no result: seven rows, seven
    // lines.
    EXPECT_EQ(Log::Count("CCCB:"), std::size(rows));
    EXPECT_FALSE(AnyLogContains("tok-123")) << "the login token never reaches the log";
}

// Unlike text that is not JSON, valid JSON of the wrong shape raises. 3000000000 is beyond the
// signed 32-bit maximum of 2147483647, the number 1 is no boolean although 'TRUE' is, and a null
// timestamp is refused although null strings are accepted.
TEST(ZefSDKLoginResult, MalformedMembersAndNonObjectsRaise) {
    Harness h;
    for (const char* payload : {R"([1, 2])", R"("text")", R"({"user_id": "12x"})", R"({"user_id": 1.5})",
                                R"({"user_id": 3000000000})", R"({"success": "yes"})", R"({"success": 1})",
                                R"({"timestamp": null})"})
        EXPECT_THROW(ZefSDKLoginResult::parseSDKLoginResult(std::string(payload)), SdkFormatError) << payload;
}

TEST(ZefSDKEncoders, GameDataDefaultsInMemberOrder) {
    Harness h;
    ZefSDKExtraGameData data;
    // A friend is added, yet JsonFriend is still expected to be null: the encoder does not turn
    // this list into JSON.
    data.friends.emplace({ZefSDKFriend(1, 2, 3, "pal")});
    std::string text = ZefSDKInterface::EncodeGameData(data);
    // Unset strings become null, not empty text. zoneID is a string "0" while serverID is a plain
    // number, so the two must not be given the same type.
    EXPECT_EQ(text,
              R"({"dataType":0,"roleID":null,"roleName":null,"roleLevel":null,"vipLevel":0,"createTime":0,"levelTime":null,)"
              R"("moneyNum":0,"zoneID":"0","zoneName":"无","serverID":0,"serverName":null,"professionID":0,"professionName":"无",)"
              R"("gender":"无","power":0,"partyID":0,"partyName":"无","partyRoleID":0,"partyRoleName":"无","JsonFriend":null})");
    EXPECT_TRUE(Log::Contains("SubmitZefSDKExtraGameData:" + text, LogLevel::Info));

    // Encoded as the number 4, which is checked below.
    data.dataType = ZefSDKExtraGameData::TYPE_LEVEL_UP;
    data.roleID = "r1";
    data.roleLevel = "12";
    // Encoded as createTime, a number, whereas roleLevelModifyTime becomes levelTime, a string.
    data.roleCreateTime = 1700000000000;
    data.roleLevelModifyTime = "1700000001";
    data.JsonFriend = R"([{"roleId":1}])";
    // Parsed back this time, because types and values matter here and the member order is already
    // covered.
    auto json = JsonValue::Parse(ZefSDKInterface::EncodeGameData(data));
    EXPECT_EQ(json.At("dataType").AsInt64(), 4);
    EXPECT_EQ(json.At("createTime").AsInt64(), 1700000000000);
    EXPECT_EQ(json.At("levelTime").AsString(), "1700000001");
    EXPECT_EQ(json.At("JsonFriend").AsString(), R"([{"roleId":1}])") << "friend data travels as one string";
}

TEST(ZefSDKEncoders, PayOrders) {
    Harness h;
    ZefSDKPayParams2 order;
    order.cpOrderId = "cp-1";
    order.orderId = "o-1";
    order.roleId = "r";
    order.roleLevel = 9;
    order.coinNum = 60;
    order.productId = "gem60";
    order.price = 6.5f;
    order.amount = 1;
    std::string text = ZefSDKInterface::EncodePayParams2(order);
    // The field orderId is written as "orderID", while cpOrderId keeps its spelling.
    EXPECT_EQ(text,
              R"({"cpOrderId":"cp-1","orderID":"o-1","roleId":"r","roleName":null,"roleLevel":9,"vip":null,"coinNum":60,)"
              R"("serverId":null,"serverName":null,"productId":"gem60","productName":null,"productDesc":null,"price":6.5,)"
              R"("amount":1,"productExt":null})");
    EXPECT_TRUE(Log::Contains("PAY Params to string:" + text, LogLevel::Info));
    // 0.1f widened to double is about 0.10000000149, so the encoder must format the price as a
    // float to give 0.1.
    order.price = 0.1f;
    EXPECT_NE(ZefSDKInterface::EncodePayParams2(order).find(R"("price":0.1,)"), std::string::npos);

    ZefSDKPayParams first;
    first.gameOrderID = "g";
    first.price = 600;
    // Counts lines of every level, so any logging by the older encoder would change it.
    std::size_t before = Log::Captured().size();
    EXPECT_EQ(ZefSDKInterface::EncodePayParams(first),
              R"({"gameOrderID":"g","productID":null,"productName":null,"productDesc":null,"price":600,"buyNum":0,)"
              R"("exchangeRatio":0,"serverID":null,"serverName":null,"roleID":null,"roleName":null,"roleLevel":0,)"
              R"("vipLevel":null,"coinNum":0,"orderID":null,"extension":null})");
    EXPECT_EQ(Log::Captured().size(), before) << "the first form logs nothing";
}

TEST(ZefSDKPayParams2, PrintsEveryFieldInOrder) {
    Harness h;
    ZefSDKPayParams2 order;
    order.cpOrderId = "cp";
    order.price = 6.5f;
    order.amount = 2;
    order.printPayParamsForDebug();
    // Unset strings print as nothing after the colon, where the encoder writes null. The complete
    // list is compared, so no other error line may be logged.
    EXPECT_EQ(ErrorLines(), (std::vector<std::string>{"cpOrderId:cp", "orderId:", "roleId:", "roleName:", "roleLevel:0", "vip:",
                                                      "coinNum:0", "serverId:", "serverName:", "productId:", "productName:",
                                                      "productDesc:", "price:6.5", "amount:2", "productExt:"}));
}

TEST(ZefSDKParamsBean, FillsStringsLogsFieldsAndNeverTheAppKey) {
    Harness h;
    // Mixes a numeric channelId, a capitalised boolean text and an unknown member, and leaves
    // channelName out.
    ZefSDKParamsBean bean(std::string(
        R"({"appId":"1001","appKey":"k-secret","channelId":7,"deviceId":"dev","isEmulator":"True","osVersion":"12","extra":1})"));
    EXPECT_EQ(bean.appId, "1001");
    EXPECT_EQ(bean.appKey, "k-secret");
    EXPECT_EQ(bean.channelId, "7") << "numbers read through their text";
    EXPECT_EQ(bean.channelName, "") << "absent members read as empty";
    EXPECT_EQ(bean.osVersion, "12");
    EXPECT_EQ(bean.isEmulator, 1);
    EXPECT_TRUE(Log::Contains("end isEm:True", LogLevel::Error));
    EXPECT_TRUE(Log::Contains("appId: 1001", LogLevel::Error));
    EXPECT_TRUE(Log::Contains("deviceId: dev", LogLevel::Error));
    // The logged copy loses appKey alone: the other members keep their order and type, and even
    // the unknown one stays.
    EXPECT_TRUE(Log::Contains("[ZefSDKParamsBean] {\"appId\":\"1001\",\"channelId\":7,\"deviceId\":\"dev\",\"isEmulator\":\"True\","
                              "\"osVersion\":\"12\",\"extra\":1}",
                              LogLevel::Error));
    EXPECT_FALSE(AnyLogContains("k-secret"));
}

TEST(ZefSDKParamsBean, EmptyOrBadInput) {
    Harness h;
    for (SdkString empty : {SdkString(), SdkString("")}) {
        // Without this, the second pass could match the line logged by the first.
        Log::ClearCapture();
        ZefSDKParamsBean bean(empty);
        EXPECT_TRUE(Log::Contains("[ZefSDKParamsBean] 参数错误", LogLevel::Error));
        EXPECT_EQ(bean.appId, "");
    }
    // The closing brace is left out, so parsing fails while the text already holds the key.
    EXPECT_THROW(ZefSDKParamsBean(std::string("{'appKey':'k-secret'")), JsonParseError);
    EXPECT_FALSE(AnyLogContains("k-secret")) << "text that does not parse is not logged, key or not";
    // These two parse as JSON but have the wrong shape, so the error type differs from the one
    // above.
    EXPECT_THROW(ZefSDKParamsBean(std::string("[1]")), SdkFormatError);
    EXPECT_THROW(ZefSDKParamsBean(std::string(R"({"isEmulator":"maybe"})")), SdkFormatError);
}

TEST(ZefUserBean, NeedsAllFiveMembers) {
    Harness h;
    // The uid arrives as text and is too large for 32 bits, so it must be converted to a wider
    // integer.
    ZefUserBean user(std::string(R"({"userID":"u1","userName":"ada","token":"t","uid":"9000000000","extension":""})"));
    EXPECT_EQ(user.userId, "u1");
    EXPECT_EQ(user.userName, "ada");
    EXPECT_EQ(user.token, "t");
    EXPECT_EQ(user.uid, 9000000000);
    EXPECT_EQ(user.extension, "");

    // The token is absent here. Nothing is filled in for it, unlike in ZefSDKParamsBean, where
    // absent members read as empty.
    EXPECT_THROW(ZefUserBean(std::string(R"({"userID":"u1","userName":"ada","uid":1,"extension":""})")), SdkFormatError);
    EXPECT_THROW(ZefUserBean(std::string(R"({"userID":"u1","userName":"ada","token":"t","uid":"x","extension":""})")),
                 SdkFormatError);
    // Text that is not JSON raises here, whereas the login result parser answers none.
    EXPECT_THROW(ZefUserBean(std::string("nope")), JsonParseError);
    // Braces are needed: with parentheses this would declare a function. Empty input logs an error
    // but still builds the object.
    ZefUserBean empty{std::string()};
    EXPECT_TRUE(Log::Contains("[ZefUserBean] 参数错误", LogLevel::Error));
    EXPECT_EQ(empty.userId, "");
}
