/*
 * Steps the string table through a fixed list of languages and keeps the choice in the save data.
 * A stored language outside the list is replaced by English when read, without being written back.
 */
#include "modules/demo/LanguageSwitch.h"

#include <algorithm>
#include <array>

#include "engine/core/EventLog.h"
#include "engine/core/World.h"
#include "engine/json/JsonWriter.h"
#include "framework/localization/TTable.h"
#include "framework/localization/TUIStringTable.h"
#include "framework/net/SaveData_Main.h"

namespace prelude::demo {

namespace {
// The order is the one Next follows, and the first entry is where it wraps to.
constexpr std::array kLanguages = {LanguageId::English, LanguageId::Korean, LanguageId::Japanese, LanguageId::ChineseSimplified,
                                   LanguageId::ChineseTraditional};
}  // namespace

LanguageId LanguageSwitch::GameLanguage() {
    LanguageId stored = SaveData_Main::GetLanguage();
    // The engine's plain Chinese is the simplified script.
    if (stored == LanguageId::Chinese) stored = LanguageId::ChineseSimplified;
    return std::find(kLanguages.begin(), kLanguages.end(), stored) != kLanguages.end() ? stored : LanguageId::English;
}

void LanguageSwitch::ApplyStoredLanguage() {
    if (TUIStringTable* table = TTable::tActorStringTable()) table->set_currLang(GameLanguage());
}

void LanguageSwitch::Next() {
    TUIStringTable* table = TTable::tActorStringTable();
    if (!table) return;
    auto at = std::find(kLanguages.begin(), kLanguages.end(), table->currLang());
    // Korean gives Japanese. The last entry, traditional Chinese, wraps to English, as does a
    // current language not in the list.
    LanguageId next = at == kLanguages.end() || at + 1 == kLanguages.end() ? kLanguages.front() : *(at + 1);
    table->set_currLang(next);
    // Stored so that ApplyStoredLanguage picks it up the next time it runs.
    SaveData_Main::SetLanguage(next);
    world().events().Emit({{"event", "game"}, {"language", static_cast<int>(next)}});
}

}  // namespace prelude::demo
