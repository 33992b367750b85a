#include "framework/localization/TUIPopupListLocalization.h"

#include "engine/core/SceneObject.h"
#include "framework/localization/TTable.h"
#include "framework/localization/TUILabelLocalization.h"
#include "framework/localization/TUIStringTable.h"

namespace prelude {

void TUIPopupListLocalization::Start() {
    SceneObject* self = sceneObject();
    if (!uiPopupList) uiPopupList = self->GetComponent<UIPopupList>();
    if (!uiPopupListLabel) {
        for (SceneObject* child : self->children())
            if (child->name() == "label") {
                uiPopupListLabel = child->GetComponent<UILabel>();
                break;
            }
    }
    UpdateLocale();
}

void TUIPopupListLocalization::UpdateLocale() {
    UIPopupList* list = uiPopupList.Get();
    if (!list) return;
    UILabel* label = uiPopupListLabel.Get();
    list->Clear();
    list->set_trueTypeFont(TUIStringTable::currentFont());
    if (label) label->set_trueTypeFont(TUIStringTable::currentFont());

    for (std::size_t i = 0; i < stringIDList.size(); ++i) {
        // The table unescapes line breaks of its texts; a missing ID comes back raw and still has them.
        std::string text = TUIStringTable::ExpandLineBreaks(TTable::StringFind(stringIDList[i]));
        list->AddItem(text);
        if (static_cast<std::size_t>(selected) == i && selected >= 0) {
            list->set_value(text);
            if (label) label->set_text(text);
        }
    }
    // The label's own localization would overwrite the selection on its next refresh.
    if (label)
        if (auto* labelLocalization = label->sceneObject()->GetComponent<TUILabelLocalization>())
            labelLocalization->set_enabled(false);
}

}  // namespace prelude
