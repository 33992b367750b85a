/*
 * Turns language values into names and locale strings into language values. Names come from a
 * table indexed by the enum value, while locales are cut down to their language code and looked up
 * in a list of pairs. Chinese is decided apart from that list, because its script depends on the
 * rest of the locale.
 */
#include "engine/core/SystemLanguage.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace prelude {
namespace {
// SystemLanguageName uses the enum value as the index, so the order must follow the enum. Adding a
// name means raising 43 as well; a size larger than the list would leave null pointers at the end.
constexpr std::array<const char*, 43> kNames = {
    "Afrikaans", "Arabic", "Basque", "Belarusian", "Bulgarian", "Catalan", "Chinese", "Czech", "Danish", "Dutch",
    "English", "Estonian", "Faroese", "Finnish", "French", "German", "Greek", "Hebrew", "Hungarian", "Icelandic",
    "Indonesian", "Italian", "Japanese", "Korean", "Latvian", "Lithuanian", "Norwegian", "Polish", "Portuguese",
    "Romanian", "Russian", "SerboCroatian", "Slovak", "Slovenian", "Spanish", "Swedish", "Thai", "Turkish",
    "Ukrainian", "Vietnamese", "ChineseSimplified", "ChineseTraditional", "Unknown"};

// Codes must be in lower case, as the locale is lowered before the comparison. Several codes may
// share a language, as "nb" and "no" do.
constexpr std::pair<const char*, SystemLanguage> kCodes[] = {
    {"af", SystemLanguage::Afrikaans}, {"ar", SystemLanguage::Arabic}, {"eu", SystemLanguage::Basque},
    {"be", SystemLanguage::Belarusian}, {"bg", SystemLanguage::Bulgarian}, {"ca", SystemLanguage::Catalan},
    {"cs", SystemLanguage::Czech}, {"da", SystemLanguage::Danish}, {"nl", SystemLanguage::Dutch},
    {"en", SystemLanguage::English}, {"et", SystemLanguage::Estonian}, {"fo", SystemLanguage::Faroese},
    {"fi", SystemLanguage::Finnish}, {"fr", SystemLanguage::French}, {"de", SystemLanguage::German},
    {"el", SystemLanguage::Greek}, {"he", SystemLanguage::Hebrew}, {"hu", SystemLanguage::Hungarian},
    {"is", SystemLanguage::Icelandic}, {"id", SystemLanguage::Indonesian}, {"it", SystemLanguage::Italian},
    {"ja", SystemLanguage::Japanese}, {"ko", SystemLanguage::Korean}, {"lv", SystemLanguage::Latvian},
    {"lt", SystemLanguage::Lithuanian}, {"nb", SystemLanguage::Norwegian}, {"no", SystemLanguage::Norwegian},
    {"pl", SystemLanguage::Polish}, {"pt", SystemLanguage::Portuguese}, {"ro", SystemLanguage::Romanian},
    {"ru", SystemLanguage::Russian}, {"sh", SystemLanguage::SerboCroatian}, {"hr", SystemLanguage::SerboCroatian},
    {"sr", SystemLanguage::SerboCroatian}, {"sk", SystemLanguage::Slovak}, {"sl", SystemLanguage::Slovenian},
    {"es", SystemLanguage::Spanish}, {"sv", SystemLanguage::Swedish}, {"th", SystemLanguage::Thai},
    {"tr", SystemLanguage::Turkish}, {"uk", SystemLanguage::Ukrainian}, {"vi", SystemLanguage::Vietnamese},
};
}  // namespace

const char* SystemLanguageName(SystemLanguage language) {
    auto i = static_cast<std::size_t>(language);
    // A negative value turns into a huge index in the cast, so this one test catches both ends.
    return i < kNames.size() ? kNames[i] : "Unknown";
}

SystemLanguage SystemLanguageFromLocale(const std::string& locale) {
    std::string lower;
    // The cast matters: std::tolower is undefined for negative char values, which bytes above 127
    // can be.
    for (char c : locale) lower += char(std::tolower(static_cast<unsigned char>(c)));
    // "pt_BR.UTF-8" gives "pt"; without a separator the whole string is the code.
    auto lang = lower.substr(0, lower.find_first_of("_.-@"));
    if (lang == "zh") {
        // Searched in the whole locale, since the region or script follows the code: "zh_TW" and
        // "zh-Hant" are traditional, plain "zh" and "zh_CN" simplified.
        bool traditional = lower.find("tw") != std::string::npos || lower.find("hk") != std::string::npos ||
                           lower.find("hant") != std::string::npos;
        return traditional ? SystemLanguage::ChineseTraditional : SystemLanguage::ChineseSimplified;
    }
    for (auto& [code, language] : kCodes)
        if (lang == code) return language;
    // An empty locale or "C" matches no code and ends here.
    return SystemLanguage::Unknown;
}

}  // namespace prelude
