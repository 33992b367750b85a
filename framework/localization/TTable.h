#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "framework/localization/TUIStringTable.h"

namespace prelude {

class AssetBundle;
class AssetBundleBuildMap;

// The one way in to the string table: loads it, chooses the language, answers lookups, and maps
// the current language to the codes the publisher SDK and the game module expect.
class TTable {
public:
    // The table packed into the application: what resolves texts before the patch flow has
    // installed the bundle table.
    static constexpr const char* packedStringTablePath = "Table/TUIStringTable";

    static std::shared_ptr<TUIStringTable> _tUIStringTable;
    // The installed bundle the table was loaded from, kept open for the rest of the run.
    static std::shared_ptr<AssetBundle> stringTableBundle;
    static constexpr const char* stringTableBundleName = "tables.scriptableobjects.stringtable";
    // Set only by editing tools; the game never has one.
    static AssetBundleBuildMap* globalAssetBundleBuildMap;

    // Two-letter tags of our own, not a standard list: several languages share one, some differ
    // from the usual codes. Servers and the SDK expect exactly these.
    static const std::map<LanguageId, std::string> COUTRY_CODES;
    static const std::map<LanguageId, std::string> LANG_CODE;
    static const std::map<LanguageId, int> LANG_NUM;

    // The loaded table; loads the packed one first when there is none. None, with one error log,
    // when that cannot be loaded either.
    static TUIStringTable* tActorStringTable();
    // Without any table every ID comes back unchanged.
    static std::string StringFind(std::string_view stringID);
    static bool StringTryFind(std::string_view stringID, std::string& text);

    static std::string country();
    static std::string lang();
    static int langCode();
    static AssetBundleBuildMap* assetBundleBuildMap() { return globalAssetBundleBuildMap; }

    // Create or truncate `path` and write the text, as UTF-8 without a byte-order mark; the packed
    // form is the JSON compression at level 9, exactly the bytes it reports. std::system_error
    // for a file that cannot be written, after it has been closed.
    static void ExportToJson(const std::filesystem::path& path, std::string_view jsonText);
    static void ExportToByte(const std::filesystem::path& path, std::string_view jsonText);

    // Replaces the table with the one of the installed bundle and chooses the language again;
    // false (logged) when the bundle or its table cannot be loaded, and the old table stays.
    static bool LoadAssetBundleStringTable();

private:
    static void InitStringTable();
    // The language the codes describe; with no table, the one initialisation would choose.
    static LanguageId CurrentLanguage();

    static bool packedTableFailed;
    static const StaticReset resetClassState;
};

}  // namespace prelude
