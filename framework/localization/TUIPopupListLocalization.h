#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Object.h"
#include "toolkit/widgets/UILabel.h"
#include "toolkit/widgets/UIPopupList.h"

namespace prelude {

// A popup list whose items are string IDs: shows their texts in the current language and keeps
// the item at `selected` as the value.
class TUIPopupListLocalization : public Component {
public:
    Ref<UIPopupList> uiPopupList;
    // Found as the label of the child named "label" when none is set.
    Ref<UILabel> uiPopupListLabel;
    std::vector<std::string> stringIDList;
    int selected = 0;

    static void DescribeFields(auto& f) {
        f("uiPopupList", &TUIPopupListLocalization::uiPopupList)("uiPopupListLabel", &TUIPopupListLocalization::uiPopupListLabel)(
            "stringIDList", &TUIPopupListLocalization::stringIDList)("selected", &TUIPopupListLocalization::selected);
    }

    void UpdateLocale();

protected:
    void Start() override;
};

}  // namespace prelude
