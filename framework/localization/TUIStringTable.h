#pragma once
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/core/Resources.h"
#include "engine/core/StaticState.h"
#include "engine/core/SystemLanguage.h"
#include "engine/json/JsonReader.h"
#include "framework/data/TJsonHelper.h"

namespace prelude {

class Font;

// Languages are the engine's device-language numbers, so a stored table or preference keeps its
// meaning across versions.
using LanguageId = SystemLanguage;

// One string ID with its text in each of the five languages the game ships.
class TUIStringData : public IJsonSerialized {
public:
    // Absent until a record is read with a "stringID"; such a record cannot be a key.
    const std::optional<std::string>& StringID() const { return stringID; }
    void set_StringID(std::optional<std::string> value) { stringID = std::move(value); }
    const std::string& Korean() const { return korean; }
    void set_Korean(std::string value) { korean = std::move(value); }
    const std::string& English() const { return english; }
    void set_English(std::string value) { english = std::move(value); }
    const std::string& Japanese() const { return japanese; }
    void set_Japanese(std::string value) { japanese = std::move(value); }
    const std::string& ChineseSimplified() const { return chineseSimplified; }
    void set_ChineseSimplified(std::string value) { chineseSimplified = std::move(value); }
    const std::string& ChineseTraditional() const { return chineseTraditional; }
    void set_ChineseTraditional(std::string value) { chineseTraditional = std::move(value); }

    // Every key defaults to "" when missing, the ID included.
    void Load(const JsonValue& json) override;
    // The six keys, each a string; `name` is only the name the object goes under.
    JsonNamedObject Save(const std::string& name) const override;
    // Fills the fields that are "" from `other`; texts already written stay.
    void UpdateStatSheet(const TUIStringData& other);

    // A record as the table stores and merges it: a key that is missing or null keeps its initial
    // value, so a record without "stringID" stays without one. JsonTypeError when `json` is not an
    // object or a key holds something other than a string.
    static TUIStringData FromJson(const JsonValue& json);

private:
    std::optional<std::string> stringID;
    std::string korean;
    std::string english;
    std::string japanese;
    std::string chineseSimplified;
    std::string chineseTraditional;
};

// The string table: every text the player sees, by string ID, in five languages; the current
// language, the font of all localized labels, and the listener told when the language changes.
//
// As a resource it is a JSON document with the asset's stored fields:
//   {"webServiceUrl": "", "spreadsheetId": "", "password": "", "worksheetName": "",
//    "sheetNames": [], "_currLang": 40,
//    "dataArray": [{"stringID": "UI_YES", "korean": "예", "english": "Yes", ...}, ...]}
class TUIStringTable : public Resource {
public:
    // The font all localized labels share, as the asset bundle cache names it.
    static constexpr const char* fontKey = "bundle_1/font.font/hanyifengshanghei65w";

    static std::vector<std::string> Extensions() { return {".json"}; }
    // Fails, naming the file, when it cannot be read or is not a string table.
    static Result<std::shared_ptr<TUIStringTable>> FromFile(const std::filesystem::path& file);
    static Result<std::shared_ptr<TUIStringTable>> FromJson(std::string_view text, const std::string& origin);

    // Settings of the editing tools that import the table from an online spreadsheet; the game
    // only carries them. The password is a stored secret: nothing here logs or shows it.
    const std::string& WebServiceUrl() const { return webServiceUrl; }
    void set_WebServiceUrl(std::string value) { webServiceUrl = std::move(value); }
    const std::string& SpreadsheetId() const { return spreadsheetId; }
    void set_SpreadsheetId(std::string value) { spreadsheetId = std::move(value); }
    const std::string& Password() const { return password; }
    void set_Password(std::string value) { password = std::move(value); }
    std::string worksheetName;
    std::vector<std::string> sheetNames;

    // The records as stored in the asset; lookups read the dictionary built from them.
    std::vector<TUIStringData> dataArray;

    LanguageId currLang() const { return _currLang; }
    // A new language reloads the label font, refreshes the localized labels and popup lists under
    // the in-game UI root (or else the lobby's), then tells the listener. Setting the language in
    // force does nothing.
    void set_currLang(LanguageId value);

    // One listener; assigning replaces it.
    static const std::function<void()>& onChangeLanguage();
    static void set_onChangeLanguage(std::function<void()> listener);
    // Loaded on first use.
    static std::shared_ptr<Font> currentFont();
    static void ChangeFont();

    // Rebuilds the dictionary from dataArray; of two records with one ID the first wins.
    void CreateDataDictionary();
    // Merges a JSON array of records; a merged record replaces the one under its ID. JsonTypeError,
    // before anything is merged, for an element that is not a record.
    void UpdateDataDictionary(const JsonValue& array);
    bool hasDataDictionary() const { return dataDictionary.has_value(); }
    std::size_t dataCount() const { return dataDictionary ? dataDictionary->index.size() : 0; }

    bool HasData(std::string_view stringID) const;
    // Valid until the dictionary next changes.
    const TUIStringData* FindData(std::string_view stringID) const;
    // The text in the current language with "\n" escapes turned into line breaks; the ID itself
    // when the ID is missing, the language has no column or its text is empty.
    std::string Find(std::string_view stringID) const;
    // Every backslash-n pair of a stored text as one line break.
    static std::string ExpandLineBreaks(const std::string& text);
    // Whether the ID is in the dictionary; `text` is Find(stringID) either way.
    bool TryFind(std::string_view stringID, std::string& text) const;

    // KEY_TYPENAME_VALUENAME in upper case, from the enumeration's simple type name (without
    // namespace or enclosing class) and the value's name (its number when it has none).
    template <class E>
        requires std::is_enum_v<E>
    static std::string MakeStringID(std::string_view key, E value);
    template <class E>
        requires std::is_enum_v<E>
    std::string Find(std::string_view key, E value) const {
        return Find(MakeStringID(key, value));
    }

    // The editor's language preview; the game changes language through set_currLang only.
    void SetLanguageAtEditor(LanguageId) {}

    // The languages whose players expect the CJK layout: Chinese, Japanese and Korean.
    bool isCurrentLanguageChinessCultureZone() const;

private:
    struct IdHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    // The records live side by side and the hash index holds only their positions: the index
    // stays small and dense, which is what keeps lookups in a large table fast.
    struct Dictionary {
        std::vector<TUIStringData> records;
        std::unordered_map<std::string, std::uint32_t, IdHash, std::equal_to<>> index;
    };
    static bool UsableId(const TUIStringData& record);
    const std::string* TextFor(const TUIStringData& record) const;
    static void RefreshLabels();

    std::string webServiceUrl;
    std::string spreadsheetId;
    std::string password;
    LanguageId _currLang = LanguageId::ChineseSimplified;
    std::optional<Dictionary> dataDictionary;
    std::string origin;  // where it was read from, for messages

    static std::function<void()> _onChangeLanguage;
    static std::shared_ptr<Font> _currentFont;
    static const StaticReset resetClassState;
};

namespace localization_detail {

// The simple name of a type as the compiler spells it in a function signature, without
// namespaces or enclosing classes ("prelude::Dialog::Kind" gives "Kind").
template <class T>
constexpr std::string_view SimpleTypeName() {
    std::string_view signature = __PRETTY_FUNCTION__;
    auto start = signature.find("T = ");
    if (start == std::string_view::npos) return {};
    start += 4;
    auto end = signature.find_first_of(";]", start);
    std::string_view full = signature.substr(start, end - start);
    auto colon = full.rfind("::");
    return colon == std::string_view::npos ? full : full.substr(colon + 2);
}

inline void AppendUpper(std::string& out, std::string_view text) {
    for (char c : text) out += char(std::toupper(static_cast<unsigned char>(c)));
}

}  // namespace localization_detail

template <class E>
    requires std::is_enum_v<E>
std::string TUIStringTable::MakeStringID(std::string_view key, E value) {
    static_assert(NamedEnum<E>, "list the enumeration's members with EnumMembers so its value names are known");
    std::string valueName;
    for (const auto& member : EnumMembers(E{}))
        if (member.value == value) {
            valueName = std::string(member.name);
            break;
        }
    if (valueName.empty()) valueName = std::to_string(static_cast<std::underlying_type_t<E>>(value));
    std::string id;
    localization_detail::AppendUpper(id, key);
    id += '_';
    localization_detail::AppendUpper(id, localization_detail::SimpleTypeName<E>());
    id += '_';
    localization_detail::AppendUpper(id, valueName);
    return id;
}

}  // namespace prelude
