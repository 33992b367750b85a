#pragma once
#include "engine/core/Component.h"
#include "engine/core/World.h"

namespace prelude {

// Keeps the widget on its object over the screen's safe area, anchored to its UI root with the
// safe area's insets, so that what is anchored to this widget stays whole and reachable on any
// screen. It follows changes of the screen's size and safe area.
class UISafeArea : public Component {
protected:
    void Start() override;
    void Update() override;

private:
    void Fit();
    ScreenState::Area fitted_;
    float scale_ = 0;
};

}  // namespace prelude
