/*
 * Reads a string table from JSON, indexes its records by ID and answers lookups in the table's
 * current language. FromJson fills only dataArray; CreateDataDictionary then builds the index that
 * FindData, HasData and Find read, and UpdateDataDictionary lays further records over it. The
 * language belongs to one table, while the label font and the change listener are static and
 * shared by all tables. Changing the language reloads that font, refreshes the localized widgets
 * and then calls the listener.
 */
#include "framework/localization/TUIStringTable.h"

#include <limits>

#include "engine/core/Log.h"
#include "engine/core/RegularFile.h"
#include "engine/json/JsonWriter.h"
#include "framework/data/JsonNamedObject.h"
#include "engine/core/StaticState.h"
#include "framework/assets/AssetBundleCache.h"
#include "framework/launcher/GameData_Main.h"
#include "framework/localization/TUILabelLocalization.h"
#include "framework/localization/TUIPopupListLocalization.h"
#include "toolkit/text/Font.h"

namespace prelude {

std::function<void()> TUIStringTable::_onChangeLanguage;
std::shared_ptr<Font> TUIStringTable::_currentFont;
// Being static, the listener and the font outlive any single table. After this reset currentFont()
// loads the font again on its next call.
const StaticReset TUIStringTable::resetClassState([] {
    _onChangeLanguage = nullptr;
    _currentFont = nullptr;
});

namespace {

// The order must match the `texts` array in TUIStringData::FromJson, which pairs the two by
// position; a key moved in one place only would put texts under the wrong language.
constexpr const char* kRecordKeys[] = {"stringID", "korean", "english", "japanese", "chineseSimplified", "chineseTraditional"};

// The shared label font ships in an asset bundle. This is the one place that asks the asset
// bundle cache for it; while the cache cannot hand it out the answer is none and the caller
// falls back to the default font, which covers Chinese, Japanese and Korean.
std::shared_ptr<Font> FontFromBundleCache(const std::string& key) { return AssetBundleCache::Instance()->Get<Font>(key); }

// Members that the stored asset must hold as strings when it holds them at all.
std::optional<std::string> OptionalString(const JsonValue& object, std::string_view key) {
    const JsonValue* member = object.Find(key);
    // Missing and null count as the same, so the caller's default applies to both. A stored "" is
    // returned as a real value.
    if (!member || member->IsNull()) return std::nullopt;
    if (!member->IsString()) throw JsonTypeError("\"" + std::string(key) + "\" must be a string");
    return member->AsString();
}

}  // namespace

std::string TUIStringTable::ExpandLineBreaks(const std::string& text) {
    // Searches for two characters, a backslash and an n, not for a line break.
    std::size_t at = text.find("\\n");
    if (at == std::string::npos) return text;
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    // For the four characters a, backslash, n, b the match is at 1: "a" and a line break are
    // written, `from` becomes 3, and the append after the loop adds "b".
    for (; at != std::string::npos; at = text.find("\\n", from)) {
        out.append(text, from, at - from);
        out += '\n';
        from = at + 2;
    }
    out.append(text, from, std::string::npos);
    return out;
}

// ---- TUIStringData ----

void TUIStringData::Load(const JsonValue& json) {
    // The ID is set even when the key is missing, unlike in FromJson, which leaves it absent.
    // UsableId turns down both forms.
    stringID = TJsonHelper::GetString(json, "stringID", "");
    korean = TJsonHelper::GetString(json, "korean", "");
    english = TJsonHelper::GetString(json, "english", "");
    japanese = TJsonHelper::GetString(json, "japanese", "");
    chineseSimplified = TJsonHelper::GetString(json, "chineseSimplified", "");
    chineseTraditional = TJsonHelper::GetString(json, "chineseTraditional", "");
}

JsonNamedObject TUIStringData::Save(const std::string& name) const {
    JsonNamedObject out;
    out.name = name;
    // An absent ID is written as "", so the difference between absent and empty does not survive
    // saving. The temporary string lives until the end of the statement, long enough for the view.
    TJsonHelper::Set(out.value, "stringID", std::string_view(stringID.value_or("")));
    TJsonHelper::Set(out.value, "korean", std::string_view(korean));
    TJsonHelper::Set(out.value, "english", std::string_view(english));
    TJsonHelper::Set(out.value, "japanese", std::string_view(japanese));
    TJsonHelper::Set(out.value, "chineseSimplified", std::string_view(chineseSimplified));
    TJsonHelper::Set(out.value, "chineseTraditional", std::string_view(chineseTraditional));
    return out;
}

void TUIStringData::UpdateStatSheet(const TUIStringData& other) {
    // An absent ID stays absent; only one that is present but empty is filled.
    if (stringID && stringID->empty()) stringID = other.stringID;
    // Each language is decided by itself: with korean "" and english "Yes" here, and "예" and "No"
    // in `other`, the result is "예" and "Yes".
    for (auto [mine, theirs] : {std::pair{&korean, &other.korean}, std::pair{&english, &other.english},
                                std::pair{&japanese, &other.japanese}, std::pair{&chineseSimplified, &other.chineseSimplified},
                                std::pair{&chineseTraditional, &other.chineseTraditional}})
        if (mine->empty()) *mine = *theirs;
}

TUIStringData TUIStringData::FromJson(const JsonValue& json) {
    if (!json.IsObject()) throw JsonTypeError("a string record must be a JSON object");
    TUIStringData record;
    // Slot 0 is null because the ID is optional and is assigned separately; the loop below
    // therefore starts at 1.
    std::string* texts[] = {nullptr, &record.korean, &record.english, &record.japanese, &record.chineseSimplified,
                            &record.chineseTraditional};
    record.stringID = OptionalString(json, kRecordKeys[0]);
    for (int i = 1; i < 6; ++i)
        if (auto text = OptionalString(json, kRecordKeys[i])) *texts[i] = std::move(*text);
    return record;
}

// ---- loading the asset ----

Result<std::shared_ptr<TUIStringTable>> TUIStringTable::FromFile(const std::filesystem::path& file) {
    // The size limit applies before any parsing. A read error is passed on as it is, and the path
    // becomes the origin named in later messages.
    auto text = ReadRegularFile(file, kMaxDocumentBytes);
    if (!text) return text.error();
    return FromJson(*text, file.string());
}

Result<std::shared_ptr<TUIStringTable>> TUIStringTable::FromJson(std::string_view text, const std::string& origin) {
    // A JsonError thrown anywhere in this block becomes an Error result, and the table being
    // filled is released, so the caller gets a complete table or none.
    try {
        JsonValue root = JsonValue::Parse(text);
        if (!root.IsObject()) throw JsonTypeError("the document must be a JSON object");
        auto table = std::make_shared<TUIStringTable>();
        table->origin = origin;
        table->webServiceUrl = OptionalString(root, "webServiceUrl").value_or("");
        table->spreadsheetId = OptionalString(root, "spreadsheetId").value_or("");
        table->password = OptionalString(root, "password").value_or("");
        table->worksheetName = OptionalString(root, "worksheetName").value_or("");
        if (const JsonValue* names = root.Find("sheetNames"); names && !names->IsNull()) {
            if (!names->IsArray()) throw JsonTypeError("\"sheetNames\" must be a list of strings");
            for (const JsonValue& name : names->Elements()) {
                if (!name.IsString()) throw JsonTypeError("\"sheetNames\" must be a list of strings");
                table->sheetNames.push_back(name.AsString());
            }
        }
        // Without this key the table keeps its initial language, ChineseSimplified.
        if (const JsonValue* lang = root.Find("_currLang"); lang && !lang->IsNull()) {
            if (lang->Kind() != JsonKind::Integer) throw JsonTypeError("\"_currLang\" must be a 32-bit language number");
            table->_currLang = static_cast<LanguageId>(lang->AsInt64());
        }
        // A table saved before it had any record has no dataArray at all.
        if (const JsonValue* records = root.Find("dataArray"); records && !records->IsNull()) {
            if (!records->IsArray()) throw JsonTypeError("\"dataArray\" must be a list of records");
            table->dataArray.reserve(records->Size());
            // One malformed record fails the whole document. A record that merely lacks an ID is
            // kept here and left out when the dictionary is built.
            for (const JsonValue& record : records->Elements()) table->dataArray.push_back(TUIStringData::FromJson(record));
        }
        // No dictionary exists yet, so until one is built Find answers every ID with the ID
        // itself.
        return table;
    } catch (const JsonError& e) {
        return Error{origin, "", std::string("not a string table: ") + e.what()};
    }
}

// ---- language and font ----

void TUIStringTable::set_currLang(LanguageId value) {
    // This also ends the recursion when a listener sets the language that has just come into
    // force.
    if (value == _currLang) return;
    _currLang = value;
    // The font comes first because widgets without one take currentFont() while they refresh. The
    // listener runs last and so finds the widgets already updated.
    ChangeFont();
    RefreshLabels();
    if (_onChangeLanguage) _onChangeLanguage();
}

void TUIStringTable::RefreshLabels() {
    // Only one root is refreshed: the lobby's is used just when there is no in-game root.
    SceneObject* root = GameData_Main::inGameUIRoot ? GameData_Main::inGameUIRoot.Get() : GameData_Main::lobbyUIRoot.Get();
    if (!root) return;
    // Held as weak references: a popup list's change handlers may destroy what comes after it.
    std::vector<Ref<TUILabelLocalization>> labels;
    for (auto* label : root->GetComponentsInChildren<TUILabelLocalization>()) labels.emplace_back(label);
    std::vector<Ref<TUIPopupListLocalization>> lists;
    for (auto* list : root->GetComponentsInChildren<TUIPopupListLocalization>()) lists.emplace_back(list);
    // Labels go before popup lists, so a list writes its selected text after any localization on
    // its own label has run. Each reference is tested again at its turn, since an earlier refresh
    // may have destroyed the widget.
    for (auto& label : labels)
        if (label && label->isActiveAndEnabled()) label->UpdateLocale();
    for (auto& list : lists)
        if (list && list->isActiveAndEnabled()) list->UpdateLocale();
}

const std::function<void()>& TUIStringTable::onChangeLanguage() { return _onChangeLanguage; }
void TUIStringTable::set_onChangeLanguage(std::function<void()> listener) { _onChangeLanguage = std::move(listener); }

std::shared_ptr<Font> TUIStringTable::currentFont() {
    if (!_currentFont) ChangeFont();
    return _currentFont;
}

void TUIStringTable::ChangeFont() {
    std::shared_ptr<Font> font = FontFromBundleCache(fontKey);
    // The default font is stored like the bundle font, so currentFont() does not ask the cache
    // again while it is set; the next ChangeFont() does.
    _currentFont = font ? font : Font::Default();
}

bool TUIStringTable::isCurrentLanguageChinessCultureZone() const {
    switch (_currLang) {
        case LanguageId::Chinese:
        case LanguageId::Japanese:
        case LanguageId::Korean:
        case LanguageId::ChineseSimplified:
        case LanguageId::ChineseTraditional: return true;
        default: return false;
    }
}

// ---- the dictionary ----

bool TUIStringTable::UsableId(const TUIStringData& record) { return record.StringID() && !record.StringID()->empty(); }

// Builds from dataArray alone, so records merged earlier through UpdateDataDictionary are dropped
// and pointers from FindData become invalid.
void TUIStringTable::CreateDataDictionary() {
    if (!dataDictionary) dataDictionary.emplace();
    Dictionary& d = *dataDictionary;
    d.records.clear();
    d.index.clear();
    d.records.reserve(dataArray.size());
    d.index.reserve(dataArray.size());
    std::size_t rejected = 0;
    for (const TUIStringData& record : dataArray) {
        if (!UsableId(record)) {
            ++rejected;
            continue;
        }
        // The position is taken before the push and is the slot the record then fills. For the IDs
        // A, B, A the index gets A at 0 and B at 1; the second A is not inserted and its record is
        // not stored.
        if (d.index.try_emplace(*record.StringID(), std::uint32_t(d.records.size())).second) d.records.push_back(record);
    }
    if (rejected)
        Log::Warning("The string table " + origin + " has " + std::to_string(rejected) +
                     " record(s) without a stringID; they are left out");
}

void TUIStringTable::UpdateDataDictionary(const JsonValue& array) {
    // Merging also works before CreateDataDictionary has run; the dictionary then holds the merged
    // records alone.
    if (!dataDictionary) dataDictionary.emplace();
    if (!array.IsArray()) throw JsonTypeError("string records to merge must come as a JSON array");
    std::vector<TUIStringData> records;
    records.reserve(array.Size());
    // All elements are converted into a local list first, so one that throws leaves the existing
    // records untouched.
    for (const JsonValue& element : array.Elements()) records.push_back(TUIStringData::FromJson(element));
    Dictionary& d = *dataDictionary;
    std::size_t rejected = 0;
    for (TUIStringData& record : records) {
        if (!UsableId(record)) {
            ++rejected;
            continue;
        }
        // With A at 0 and B at 1, merging B and C overwrites slot 1 and puts C at 2. Within one
        // array the last record of an ID wins, the reverse of CreateDataDictionary. dataArray is
        // not changed.
        auto [it, added] = d.index.try_emplace(*record.StringID(), std::uint32_t(d.records.size()));
        if (added) d.records.push_back(std::move(record));
        else d.records[it->second] = std::move(record);
    }
    if (rejected) Log::Warning("Merged " + std::to_string(rejected) + " string record(s) without a stringID; they are left out");
}

bool TUIStringTable::HasData(std::string_view stringID) const {
    // IdHash and std::equal_to<> are transparent, so the view is looked up without building a
    // std::string.
    return dataDictionary && dataDictionary->index.find(stringID) != dataDictionary->index.end();
}

const TUIStringData* TUIStringTable::FindData(std::string_view stringID) const {
    if (!dataDictionary) return nullptr;
    auto it = dataDictionary->index.find(stringID);
    // The pointer leads into the record vector, which a merge may reallocate.
    return it == dataDictionary->index.end() ? nullptr : &dataDictionary->records[it->second];
}

const std::string* TUIStringTable::TextFor(const TUIStringData& record) const {
    // A language without a column, LanguageId::Chinese among them, gives null, and Find then falls
    // back to the ID.
    switch (_currLang) {
        case LanguageId::English: return &record.English();
        case LanguageId::Japanese: return &record.Japanese();
        case LanguageId::Korean: return &record.Korean();
        case LanguageId::ChineseSimplified: return &record.ChineseSimplified();
        case LanguageId::ChineseTraditional: return &record.ChineseTraditional();
        default: return nullptr;
    }
}

std::string TUIStringTable::Find(std::string_view stringID) const {
    const TUIStringData* record = FindData(stringID);
    const std::string* text = record ? TextFor(*record) : nullptr;
    if (!text || text->empty()) return std::string(stringID);
    // Escapes are expanded at each lookup; the stored record keeps them as written.
    return ExpandLineBreaks(*text);
}

bool TUIStringTable::TryFind(std::string_view stringID, std::string& text) const {
    text = Find(stringID);
    // True means only that the record exists: if its text in the current language is empty, `text`
    // still holds the ID.
    return HasData(stringID);
}

}  // namespace prelude
