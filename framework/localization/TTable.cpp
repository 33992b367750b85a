/*
 * Holds the process-wide string table and answers text and language lookups from it. The first
 * lookup loads the packed table, builds its dictionary and sets the language; later ones reuse the
 * stored table. Without a table, lookups hand back the ID and the language falls back to a fixed
 * one, which country, lang and langCode translate into codes. The two export functions write JSON
 * text to disk, plain or compressed, and touch none of that state.
 */
#include "framework/localization/TTable.h"

#include <cerrno>
#include <fstream>
#include <system_error>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "framework/data/TJsonHelper.h"
#include "framework/net/SaveData_Main.h"

namespace prelude {

using L = LanguageId;

std::shared_ptr<TUIStringTable> TTable::_tUIStringTable;
AssetBundleBuildMap* TTable::globalAssetBundleBuildMap = nullptr;
bool TTable::packedTableFailed = false;
// The failure flag is cleared along with the table, so the next lookup tries the packed table
// again. stringTableBundle has its own reset beside its definition.
const StaticReset TTable::resetClassState([] {
    _tUIStringTable = nullptr;
    globalAssetBundleBuildMap = nullptr;
    packedTableFailed = false;
});

// The Unknown row must stay: country() falls back to it with at(), which throws when the key is
// missing.
const std::map<LanguageId, std::string> TTable::COUTRY_CODES = {
    {L::Afrikaans, "za"}, {L::Arabic, "sa"},     {L::Basque, "us"},     {L::Belarusian, "by"},    {L::Bulgarian, "bj"},
    {L::Catalan, "es"},   {L::Chinese, "cn"},    {L::Czech, "hk"},      {L::Danish, "dk"},        {L::Dutch, "be"},
    {L::English, "us"},   {L::Estonian, "ee"},   {L::Faroese, "fu"},    {L::Finnish, "fi"},       {L::French, "fr"},
    {L::German, "de"},    {L::Greek, "jr"},      {L::Hebrew, "il"},     {L::Hungarian, "hu"},     {L::Icelandic, "is"},
    {L::Indonesian, "id"}, {L::Italian, "it"},   {L::Japanese, "jp"},   {L::Korean, "kr"},        {L::Latvian, "lv"},
    {L::Lithuanian, "lt"}, {L::Norwegian, "no"}, {L::Polish, "pl"},     {L::Portuguese, "pt"},    {L::Romanian, "ro"},
    {L::Russian, "ru"},   {L::SerboCroatian, "sp"}, {L::Slovak, "sk"},  {L::Slovenian, "si"},     {L::Spanish, "es"},
    {L::Swedish, "se"},   {L::Thai, "th"},       {L::Turkish, "tr"},    {L::Ukrainian, "ua"},     {L::Vietnamese, "vn"},
    {L::ChineseSimplified, "cn"}, {L::ChineseTraditional, "cn"}, {L::Unknown, "kr"},
};

const std::map<LanguageId, std::string> TTable::LANG_CODE = {
    {L::English, "en"},    {L::French, "fr"},   {L::German, "de"},  {L::Indonesian, "id"},
    {L::Italian, "it"},    {L::Japanese, "ja"}, {L::Korean, "ko"},  {L::Portuguese, "pt"},
    {L::Spanish, "es"},    {L::Thai, "th"},     {L::Turkish, "tr"}, {L::Vietnamese, "vi"},
    {L::ChineseSimplified, "zh-cn"}, {L::ChineseTraditional, "zh-tw"},
};

// No language has the number 1, which langCode() returns for a language without a row.
const std::map<LanguageId, int> TTable::LANG_NUM = {
    {L::English, 3},  {L::French, 9},   {L::German, 10},  {L::Indonesian, 5}, {L::Italian, 11},
    {L::Japanese, 8}, {L::Korean, 2},   {L::Portuguese, 12}, {L::Spanish, 14}, {L::Thai, 15},
    {L::Turkish, 13}, {L::Vietnamese, 4}, {L::ChineseSimplified, 6}, {L::ChineseTraditional, 7},
};

// With no current world this returns null without setting packedTableFailed, so a lookup made too
// early does not stop a later one from loading. The pointer is borrowed: loading the bundle's
// table replaces the object, so callers should ask again instead of keeping it.
TUIStringTable* TTable::tActorStringTable() {
    // The package does not change while the game runs: a packed table that failed once is not
    // asked for again, which keeps every later lookup from repeating the failure in the log.
    if (!_tUIStringTable && !packedTableFailed && World::HasCurrent()) {
        std::shared_ptr<TUIStringTable> packed = World::Current().resources().Load<TUIStringTable>(packedStringTablePath);
        if (!packed) {
            packedTableFailed = true;
            Log::Error(std::string("The packed string table \"") + packedStringTablePath +
                       "\" cannot be loaded; texts show their string IDs");
            return nullptr;
        }
        // Stored before the language is chosen, so labels refreshed by that choice read this table.
        _tUIStringTable = std::move(packed);
        InitStringTable();
    }
    return _tUIStringTable.get();
}

// Works on the stored table and dereferences it unchecked, so _tUIStringTable must be set before
// the call.
void TTable::InitStringTable() {
    TUIStringTable& table = *_tUIStringTable;
    // Built before the language is set: each language change refreshes the visible labels, and
    // they would read an empty table otherwise.
    table.CreateDataDictionary();
    table.set_currLang(SaveData_Main::GetLanguage());
    table.set_currLang(LanguageId::ChineseSimplified);
}

std::string TTable::StringFind(std::string_view stringID) {
    TUIStringTable* table = tActorStringTable();
    return table ? table->Find(stringID) : std::string(stringID);
}

bool TTable::StringTryFind(std::string_view stringID, std::string& text) {
    if (TUIStringTable* table = tActorStringTable()) return table->TryFind(stringID, text);
    // The ID is still handed out with the false result, so the caller has something to show.
    text = std::string(stringID);
    return false;
}

LanguageId TTable::CurrentLanguage() {
    TUIStringTable* table = tActorStringTable();
    // With no table the codes are therefore "cn", "zh-cn" and 6.
    return table ? table->currLang() : LanguageId::ChineseSimplified;
}

std::string TTable::country() {
    auto it = COUTRY_CODES.find(CurrentLanguage());
    return it != COUTRY_CODES.end() ? it->second : COUTRY_CODES.at(LanguageId::Unknown);
}

std::string TTable::lang() {
    auto it = LANG_CODE.find(CurrentLanguage());
    return it != LANG_CODE.end() ? it->second : "en";
}

int TTable::langCode() {
    auto it = LANG_NUM.find(CurrentLanguage());
    return it != LANG_NUM.end() ? it->second : 1;
}

namespace {
void WriteFile(const std::filesystem::path& path, const char* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::system_error(errno, std::generic_category(), "cannot create " + path.string());
    out.write(data, static_cast<std::streamsize>(size));
    // Closed before the last test because buffered bytes may reach the disk only now; a full disk
    // can show up here rather than in write().
    out.close();
    // Streams need not set errno, and a code of 0 would read as success, so EIO stands in for it.
    if (!out) throw std::system_error(errno ? errno : EIO, std::generic_category(), "cannot write " + path.string());
}
}  // namespace

void TTable::ExportToJson(const std::filesystem::path& path, std::string_view jsonText) {
    WriteFile(path, jsonText.data(), jsonText.size());
}

void TTable::ExportToByte(const std::filesystem::path& path, std::string_view jsonText) {
    std::vector<std::uint8_t> compressed;
    std::int32_t count = TJsonHelper::JsonToZip(jsonText, compressed, 9);
    // Keeps the write within both the reported count and the buffer: a count of 120 with a
    // 128-byte buffer writes 120 bytes.
    std::size_t size = std::min(static_cast<std::size_t>(count), compressed.size());
    WriteFile(path, reinterpret_cast<const char*>(compressed.data()), size);
}

}  // namespace prelude
