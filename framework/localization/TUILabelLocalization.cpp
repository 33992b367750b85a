/*
 * Puts string-table texts into a label or a popup list and refreshes them on request. The stored
 * state is an ID or pattern plus a list of format values; UpdateLocale turns it into text,
 * resolving IDs through TTable and placing the values with Formatted. UpdateLocale(id) and
 * StringDataCopyTo refresh at once, while AddFormatValue only stores, so values are added first
 * and UpdateLocale is called after them.
 */
#include "framework/localization/TUILabelLocalization.h"

#include "engine/core/FieldCodecs.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/text/CompositeFormat.h"
#include "framework/localization/TTable.h"
#include "framework/localization/TUIStringTable.h"

namespace prelude {

Json FieldCodec<TUILabelLocalization::FormatValue>::Save(const TUILabelLocalization::FormatValue& v, SaveContext&) {
    return Json{{"isStringTableID", v.isStringTableID}, {"value", v.value}};
}

void FieldCodec<TUILabelLocalization::FormatValue>::Load(TUILabelLocalization::FormatValue& out, const Json& j, LoadContext& ctx) {
    if (!j.is_object()) ctx.Fail("expected a format value {\"isStringTableID\": ..., \"value\": ...}");
    // Starting from the defaults means a missing key gives false or "" rather than what `out` held
    // before.
    out = {};
    if (auto it = j.find("isStringTableID"); it != j.end()) {
        if (!it->is_boolean()) ctx.Fail("\"isStringTableID\" must be true or false");
        out.isStringTableID = it->get<bool>();
    }
    if (auto it = j.find("value"); it != j.end()) {
        if (!it->is_string()) ctx.Fail("\"value\" must be a string");
        out.value = it->get<std::string>();
    }
}

void TUILabelLocalization::DescribeFields(FieldList<TUILabelLocalization>& f) {
    f("uiLabel", &TUILabelLocalization::uiLabel)("uiPopupList", &TUILabelLocalization::uiPopupList)(
        "stringidIsFormatText", &TUILabelLocalization::stringidIsFormatText)("stringID", &TUILabelLocalization::stringID)(
        "formatValues", &TUILabelLocalization::formatValues);
}

std::string TUILabelLocalization::FormatValue::GetString() const {
    return isStringTableID ? TTable::StringFind(value) : value;
}

void TUILabelLocalization::BindUILabel() {
    if (SceneObject* self = sceneObject()) {
        if (!uiLabel) uiLabel = self->GetComponent<UILabel>();
        if (!uiPopupList) uiPopupList = self->GetComponent<UIPopupList>();
    }
    if (UILabel* label = uiLabel.Get(); label && !label->bitmapFont() && !label->trueTypeFont())
        label->set_trueTypeFont(TUIStringTable::currentFont());
    if (UIPopupList* list = uiPopupList.Get(); list && !list->bitmapFont() && !list->trueTypeFont())
        list->set_trueTypeFont(TUIStringTable::currentFont());
}

void TUILabelLocalization::UpdateLocale() {
    // Set ahead of the early return, so any refresh made before Start makes Start skip its own.
    setUpdateLocale = true;
    // A popup list alone is enough to go on, while a label also needs an ID. The test runs twice
    // because BindUILabel may find the missing widget.
    auto nothingToShow = [this] { return !uiPopupList && (!uiLabel || stringID.empty()); };
    if (nothingToShow()) {
        BindUILabel();
        if (nothingToShow()) return;
    }
    UILabel* label = uiLabel.Get();
    UIPopupList* list = uiPopupList.Get();
    if (label && !label->trueTypeFont()) label->set_trueTypeFont(TUIStringTable::currentFont());
    if (list && !list->trueTypeFont()) list->set_trueTypeFont(TUIStringTable::currentFont());

    std::string pattern = stringidIsFormatText ? stringID : TTable::StringFind(stringID);
    // Without values the pattern is shown unformatted, so a "{0}" in it stays as written, and a
    // popup list keeps its items.
    if (formatValues.empty()) {
        if (label) label->set_text(std::move(pattern));
        return;
    }
    if (label) {
        // A value's lookup can be the one that loads the table, and loading refreshes this label
        // too; the texts are collected first so that the nested refresh cannot empty the list halfway.
        std::vector<std::string> texts;
        for (const FormatValue& v : formatValues) texts.push_back(v.GetString());
        args = std::move(texts);
        label->set_text(Formatted(pattern));
        args.clear();
    }
    if (list) {
        list->Clear();
        for (const FormatValue& v : formatValues) list->AddItem(v.GetString());
        // The empty case returned above, so there is a first item to select.
        list->set_value(list->items.front());
    }
}

// Takes the values from `args`, which the caller fills first: "{0}/{1}" with "3" and "10" gives
// "3/10".
std::string TUILabelLocalization::Formatted(const std::string& pattern) {
    std::vector<FormatArg> values(args.begin(), args.end());
    try {
        return FormatComposite(pattern, values);
    } catch (const FormatError& e) {
        // A text and its values that do not match are a content mistake; the player still gets
        // the text, with its placeholders showing.
        Log::Warning("The text of \"" + stringID + "\" cannot take its " + std::to_string(args.size()) +
                     " value(s): " + e.what());
        return pattern;
    }
}

void TUILabelLocalization::UpdateLocale(std::string id) {
    stringID = std::move(id);
    UpdateLocale();
}

void TUILabelLocalization::AddFormatValue(bool isStringTable, std::string value, bool isClearFormat) {
    // The order of adding gives the placeholder number: "3" added with isClearFormat true, then
    // "10" with false, become {0} and {1}.
    if (isClearFormat) formatValues.clear();
    formatValues.push_back({isStringTable, std::move(value)});
}

void TUILabelLocalization::SetStaticString(std::string text) {
    stringidIsFormatText = false;
    formatValues.clear();
    // With no popup list in play, the empty ID makes UpdateLocale return before it touches the
    // label, so the literal text stays.
    stringID.clear();
    if (UILabel* label = uiLabel.Get()) label->set_text(std::move(text));
}

void TUILabelLocalization::SetActive(bool active) {
    if (UILabel* label = uiLabel.Get()) label->sceneObject()->SetActive(active);
}

void TUILabelLocalization::StringDataCopyTo(TUILabelLocalization* target) const {
    if (!target) return;
    target->stringidIsFormatText = stringidIsFormatText;
    target->stringID = stringID;
    // The values go over with their ID flags, not as finished texts, so the target looks them up
    // itself.
    target->formatValues = formatValues;
    target->UpdateLocale();
}

}  // namespace prelude
