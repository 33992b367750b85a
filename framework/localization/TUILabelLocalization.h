#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Object.h"
#include "toolkit/widgets/UILabel.h"
#include "toolkit/widgets/UIPopupList.h"

namespace prelude {

// Shows a string-table text in the label beside it, with values for its {0}, {1} … placeholders,
// and follows language changes. Alternatively fills a popup list with the values.
class TUILabelLocalization : public Component {
public:
    struct FormatValue {
        bool isStringTableID = false;
        std::string value;
        // The value itself, or its text in the string table when it is a string ID.
        std::string GetString() const;
        friend bool operator==(const FormatValue&, const FormatValue&) = default;
    };

    Ref<UILabel> uiLabel;
    Ref<UIPopupList> uiPopupList;
    // The ID is itself the pattern ("{0}/{1}") and is not looked up.
    bool stringidIsFormatText = false;
    std::string stringID;
    std::vector<FormatValue> formatValues;
    // Working list while a text is formatted; empty between refreshes.
    std::vector<std::string> args;
    bool setUpdateLocale = false;

    static void DescribeFields(FieldList<TUILabelLocalization>& f);

    // Finds the label and popup list on this object when none is set, and gives the ones without
    // a font the string table's font.
    void BindUILabel();
    void UpdateLocale();
    void UpdateLocale(std::string id);
    // Does not refresh: callers add every value and then refresh once.
    void AddFormatValue(bool isStringTable, std::string value, bool isClearFormat);
    void ClearFormatValues() { formatValues.clear(); }
    // A literal text that language changes leave alone (the ID is cleared).
    void SetStaticString(std::string text);
    void Empty() { SetStaticString(""); }
    void SetActive(bool active);
    // The target shows what this one shows: ID, pattern flag and values, refreshed at once.
    void StringDataCopyTo(TUILabelLocalization* target) const;

protected:
    void Awake() override { BindUILabel(); }
    void Start() override {
        if (!setUpdateLocale) UpdateLocale();
    }

private:
    std::string Formatted(const std::string& pattern);
};

// Documents write a format value as {"isStringTableID": false, "value": "12.50"}.
template <>
struct FieldCodec<TUILabelLocalization::FormatValue> {
    static void Load(TUILabelLocalization::FormatValue& out, const Json& j, LoadContext& ctx);
    static Json Save(const TUILabelLocalization::FormatValue& v, SaveContext&);
};

}  // namespace prelude
