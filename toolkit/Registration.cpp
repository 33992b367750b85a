/*
 * Ties the strings used in documents to toolkit component types and to methods that event handlers
 * can call. The engine's render components are registered first, then the toolkit's types, then
 * the methods. All of it runs inside one call_once, so the registry is filled a single time
 * however many callers there are.
 */
#include "toolkit/Registration.h"

#include <mutex>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldCodecs.h"
#include "engine/render/RenderRegistration.h"
#include "toolkit/core/UIPanel.h"
#include "toolkit/core/UIRoot.h"
#include "toolkit/core/UISafeArea.h"
#include "toolkit/core/UIWidget.h"
#include "toolkit/events/EventDelegate.h"
#include "toolkit/events/UIEventListener.h"
#include "toolkit/events/UIEventTrigger.h"
#include "toolkit/tweeners/Tweeners.h"
#include "toolkit/widgets/UIButton.h"
#include "toolkit/widgets/UILabel.h"
#include "toolkit/widgets/UIPopupList.h"
#include "toolkit/widgets/UIProgressBar.h"
#include "toolkit/widgets/UISprite.h"
#include "toolkit/widgets/UITexture.h"

namespace prelude {

void RegisterToolkitComponents() {
    // One flag for the whole process. Callers on other threads wait until the first has finished,
    // so none goes on with a half-filled registry; if the registration throws, the next call tries
    // again.
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterRenderComponents();
        // The string is what a document gives as "type". It is separate from the C++ name, so a
        // renamed class must keep its string or existing documents no longer find it.
        RegisterComponent<UIRoot>("UIRoot");
        RegisterComponent<UISafeArea>("UISafeArea");
        RegisterComponent<UIPanel>("UIPanel");
        RegisterComponent<UIWidget>("UIWidget");
        RegisterComponent<UILabel>("UILabel");
        RegisterComponent<UITexture>("UITexture");
        RegisterComponent<UISprite>("UISprite");
        RegisterComponent<UIProgressBar>("UIProgressBar");
        RegisterComponent<UIPopupList>("UIPopupList");
        RegisterComponent<UIButton>("UIButton");
        RegisterComponent<UIEventListener>("UIEventListener");
        RegisterComponent<UIEventTrigger>("UIEventTrigger");
        RegisterComponent<TweenAlpha>("TweenAlpha");
        RegisterComponent<TweenPosition>("TweenPosition");
        RegisterComponent<TweenScale>("TweenScale");
        RegisterComponent<TweenColor>("TweenColor");

        // The tweener methods are registered once, on UITweener, and not for each tween type
        // above.
        EventDelegate::RegisterMethod<UITweener>("PlayForward", &UITweener::PlayForward);
        EventDelegate::RegisterMethod<UITweener>("PlayReverse", &UITweener::PlayReverse);
        EventDelegate::RegisterMethod<UITweener>("ResetToBeginning", &UITweener::ResetToBeginning);
        EventDelegate::RegisterMethod<UIPopupList>("Show", &UIPopupList::Show);
        EventDelegate::RegisterMethod<UIPopupList>("Close", &UIPopupList::Close);
        EventDelegate::RegisterMethod<UIProgressBar>("ForceUpdate", &UIProgressBar::ForceUpdate);
        EventDelegate::RegisterMethod<UIWidget>("UpdateAnchors", &UIWidget::UpdateAnchors);
        EventDelegate::RegisterMethod<UIWidget>("MakePixelPerfect", &UIWidget::MakePixelPerfect);
    });
}

}  // namespace prelude
