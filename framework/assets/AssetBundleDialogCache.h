#pragma once
#include <map>
#include <string>
#include <vector>

#include "engine/core/FrameTask.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "framework/data/Singleton.h"

namespace prelude {

// Dialog templates preloaded from bundles, one inactive instance each, handed out by asset key
// ("bundle_1/ui.common/ui_common_dialog", used exactly as given). Common dialogs are loaded once
// and kept; ordinary dialogs are replaced as a whole by every Loading. The bundles come through
// the bundle manager from the content server's "<content>/bundle_1/" folder (its newest resource
// version), and are released as soon as their templates are instantiated. The instances survive
// scene loads until they are cleared; one destroyed by other code reads as none.
class AssetBundleDialogCache : public SingletonN<AssetBundleDialogCache> {
public:
    using DialogMap = std::map<std::string, Ref<SceneObject>>;

    DialogMap commonDialog;
    DialogMap dialogList;

    // The held instance, common dialogs first; none when neither set has it.
    SceneObject* FindDialog(const std::string& assetnPath) const;

    // Loads the common dialogs of the list that are not held yet.
    FrameTask LoadingCommon(std::vector<std::string> assetList);
    // Destroys the ordinary dialogs, then loads those of the list (common ones are not loaded
    // twice).
    FrameTask Loading(std::vector<std::string> assetList);

    void ClearCommonDialog();
    void ClearDialog();

private:
    FrameTask LoadInto(std::vector<std::string> assetList, DialogMap& into);
    static void Clear(DialogMap& dialogs);
};

}  // namespace prelude
