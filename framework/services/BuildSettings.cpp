/*
 * Keeps a validated copy of the build settings and hands it out by reference. Current() answers
 * from the cache and goes to Load() only when the cache is empty; Load() fetches the text asset
 * and gives it to Parse(), which walks kRules to check and store one field per rule. Failures to
 * find or parse the document end as empty settings rather than an exception, so callers of
 * Current() test fields for emptiness.
 */
#include "framework/services/BuildSettings.h"

#include <algorithm>
#include <optional>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/StaticState.h"
#include "engine/core/World.h"
#include "framework/data/TJsonHelper.h"

namespace prelude {
namespace {

// Current() hands out references into this object, so they must not be held across a reset, which
// destroys it.
std::optional<BuildSettings> cached;
StaticReset reset([] { cached.reset(); });

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }

bool HexDigits(std::string_view v, std::size_t count) { return v.size() == count && std::all_of(v.begin(), v.end(), IsHex); }

bool Address(std::string_view v) {
    if (!v.starts_with("http://") && !v.starts_with("https://")) return false;
    std::string_view rest = v.substr(v.find("//") + 2);
    // Bytes of 0x80 and above fail whether char is signed (negative, so below ' ') or unsigned
    // (above 0x7F), which limits the address to visible ASCII without spaces.
    return !rest.empty() && std::all_of(rest.begin(), rest.end(), [](char c) { return c > ' ' && c < 0x7F; });
}

bool Secret(std::string_view v) {
    return v.size() == 32 && std::all_of(v.begin(), v.end(), [](char c) { return c > ' ' && c < 0x7F; });
}

bool Tag(std::string_view v) {
    return !v.empty() && v.size() <= 32 && IsLower(v.front()) &&
           std::all_of(v.begin(), v.end(), [](char c) { return IsLower(c) || (c >= '0' && c <= '9') || c == '_'; });
}

bool Word(std::string_view v) { return !v.empty() && std::all_of(v.begin(), v.end(), IsLower); }

struct Rule {
    const char* key;
    // The pointer to member lets the single loop in Parse() write whichever field the rule names.
    std::string BuildSettings::*field;
    bool (*valid)(std::string_view);
    // Completes the logged sentence "<key> is not <form>", so it describes the expected form and
    // never the value found.
    const char* form;
};

const Rule kRules[] = {
    {"crashAppId", &BuildSettings::crashAppId, [](std::string_view v) { return HexDigits(v, 10); }, "10 hexadecimal digits"},
    {"analyticsToken", &BuildSettings::analyticsToken, [](std::string_view v) { return HexDigits(v, 32); }, "32 hexadecimal digits"},
    {"analyticsTrackHost", &BuildSettings::analyticsTrackHost, Address, "an http:// or https:// address"},
    {"analyticsReportHost", &BuildSettings::analyticsReportHost, Address, "an http:// or https:// address"},
    {"crashReportHost", &BuildSettings::crashReportHost, Address, "an http:// or https:// address"},
    {"reportSigningSecret", &BuildSettings::reportSigningSecret, Secret, "32 printable characters"},
    {"gameTag", &BuildSettings::gameTag, Tag, "a short lower-case identifier"},
    {"platformTag", &BuildSettings::platformTag, Word, "a lower-case word"},
    {"moduleVerificationKey", &BuildSettings::moduleVerificationKey, [](std::string_view v) { return HexDigits(v, 64); },
     "64 hexadecimal digits"},
};

BuildSettings Load() {
    auto asset = CurrentResources().Load<TextAsset>(BuildSettings::kResourcePath);
    if (!asset) {
        Log::Error(std::string("BuildSettings: the package has no ") + BuildSettings::kResourcePath);
        return {};
    }
    try {
        return BuildSettings::Parse(asset->text);
    } catch (const JsonParseError& e) {
        // The reason may quote the text, and the text holds secrets: give the place only.
        Log::Error(std::string("BuildSettings: ") + BuildSettings::kResourcePath + " is not JSON (line " + std::to_string(e.line()) +
                   ", column " + std::to_string(e.column()) + ")");
    } catch (const JsonError&) {
        Log::Error(std::string("BuildSettings: ") + BuildSettings::kResourcePath + " is not a JSON object");
    }
    return {};
}

}  // namespace

BuildSettings BuildSettings::Parse(std::string_view jsonText) {
    JsonValue json = JsonValue::Parse(jsonText);
    if (!json.IsObject()) throw JsonTypeError("build settings are not a JSON object");
    BuildSettings settings;
    for (const Rule& rule : kRules) {
        const JsonValue* member = json.Find(rule.key);
        // A null member is let through here without an error, unlike a number, array or object.
        if (member && !member->IsString() && !member->IsNull()) {
            Log::Error(std::string("BuildSettings: ") + rule.key + " is not a string; it is left empty");
            continue;
        }
        std::string value = TJsonHelper::GetString(json, rule.key, "");
        // An empty string skips the form check, so a setting left blank on purpose logs nothing.
        if (!value.empty() && !rule.valid(value)) {
            Log::Error(std::string("BuildSettings: ") + rule.key + " is not " + rule.form + "; it is left empty");
            continue;
        }
        // Reached only with an empty or valid value; the continue statements above leave the field
        // at its default, so one bad setting does not cost the others.
        settings.*rule.field = std::move(value);
    }
    return settings;
}

const BuildSettings& BuildSettings::Current() {
    // Gives the early return something to refer to that outlives the call. It is kept apart from
    // the cache so that a later call, once a world exists, still loads the real values.
    static const BuildSettings none;
    if (!World::HasCurrent()) return none;  // no package to read yet; ask again later
    // The empty settings from a failed Load() are cached too, so the failure is logged once and
    // not retried until the cache is reset.
    if (!cached) cached = Load();
    return *cached;
}

}  // namespace prelude
