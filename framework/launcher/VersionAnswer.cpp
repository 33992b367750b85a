/*
 * Turns the version server's reply text into a VersionAnswer whose kind tells the caller which
 * fields to use. Read checks the shape from the outside in: the root object, the form of the error
 * code, the "add_data" object, and only then the code's value, so a rejection without "add_data"
 * still ends as Unreadable. A JsonError thrown on the way ends the same way, with the exception's
 * text as the problem.
 */
#include "framework/launcher/VersionAnswer.h"

#include "engine/text/Trim.h"
#include "framework/data/TJsonHelper.h"

namespace prelude {
namespace {

VersionAnswer Unreadable(std::string problem) {
    VersionAnswer answer;
    answer.problem = std::move(problem);
    return answer;
}

}  // namespace

// The pointer leads into addData, so it is good only while this answer lives and addData is left
// unchanged.
const JsonValue* VersionAnswer::adrsList() const {
    const JsonValue* list = addData.Find("adrs_list");
    return list && list->IsObject() ? list : nullptr;
}

VersionAnswer VersionAnswer::Read(std::string_view text) {
    try {
        JsonValue root = JsonValue::Parse(Trim(text));
        if (!root.IsObject()) return Unreadable("the answer is not a JSON object");
        VersionAnswer answer;
        // A code is a string ID; an object or a list would be shown as its JSON text.
        if (const JsonValue* code = root.Find("error_code"); code && (code->IsObject() || code->IsArray()))
            return Unreadable("\"error_code\" is not a string");
        answer.errorCode = TJsonHelper::GetString(root, "error_code", "");
        const JsonValue* addData = root.Find("add_data");
        if (!addData || !addData->IsObject()) return Unreadable("the answer has no \"add_data\" object");
        // Copied, because root dies with this function while adrsList searches the object later.
        answer.addData = *addData;
        const JsonValue& data = answer.addData;

        // A missing or empty code counts as accepted, just like "ok".
        if (!answer.errorCode.empty() && answer.errorCode != "ok") {
            answer.kind = Kind::Rejected;
            if (answer.errorCode == kStoreUpdateErrorCode)
                if (const JsonValue* info = data.Find("cache_ver_info"); info && info->IsObject())
                    TJsonHelper::Get(*info, "market_url", answer.marketUrl, std::nullopt);
            return answer;
        }
        answer.kind = Kind::Accepted;
        answer.serverStatus = TJsonHelper::GetString(data, "server_status", "");
        answer.resourcesVersion = TJsonHelper::GetString(data, "resources_version", "");
        TJsonHelper::Get(data, "notice", answer.notice, std::string());
        answer.publicIp = TJsonHelper::GetString(data, "public_ip", "");
        answer.contentsOpenVersion = TJsonHelper::GetInt(data, "contents_open_version", 0);
        return answer;
    } catch (const JsonError& e) {
        return Unreadable(e.what());
    }
}

}  // namespace prelude
