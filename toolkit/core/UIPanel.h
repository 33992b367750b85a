#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "toolkit/core/Codecs.h"
#include "toolkit/core/UIRect.h"

namespace prelude {

struct UIDrawCall;

// A group of widgets drawn together. Every widget belongs to the nearest panel at or above its
// object; panels draw in order of depth, and within a panel widgets draw in order of theirs.
//
// Each panel's widgets become draw calls (a run of consecutive widgets with the same texture or
// font is one call). A draw call's render queue is what effects placed among the UI follow:
//   Automatic  continues after the previous panel's calls (the first panel starts at 3000);
//   StartAt    numbers its calls from startingRenderQueue;
//   Explicit   gives every call startingRenderQueue.
class UIPanel : public UIRect {
public:
    enum class RenderQueue : int { Automatic, StartAt, Explicit };

    RenderQueue renderQueue = RenderQueue::Automatic;
    int startingRenderQueue = 3000;

    static void DescribeFields(auto& f);

    int depth() const { return depth_; }
    void set_depth(int depth) { Change(depth_, depth); }
    float alpha() const override { return alpha_; }
    void set_alpha(float alpha) override;
    bool isWidget() const override { return false; }
    int sortingOrder() const { return sortingOrder_; }
    void set_sortingOrder(int order) { Change(sortingOrder_, order); }

    // The calls of the last frame drawn (or laid out), in draw order.
    std::vector<std::shared_ptr<UIDrawCall>> drawCalls() const;

    // The nearest panel at or above the object; none when there is none.
    static UIPanel* Find(const SceneObject* object);

private:
    friend class DrawList;
    template <class T>
    void Change(T& field, T value) {
        if (field == value) return;
        field = value;
        NoteChange();
    }

    int depth_ = 0;
    float alpha_ = 1;
    int sortingOrder_ = 0;
    std::vector<std::shared_ptr<UIDrawCall>> drawCalls_;
    std::uint64_t drawCallGeneration_ = 0;
};

template <>
struct EnumNames<UIPanel::RenderQueue> {
    static constexpr std::array<std::string_view, 3> names{"Automatic", "StartAt", "Explicit"};
};

void UIPanel::DescribeFields(auto& f) {
    f.Within("depth", &UIPanel::depth_, -kDocumentDepthLimit, kDocumentDepthLimit);
    f("alpha", &UIPanel::alpha_, &UIPanel::set_alpha)("renderQueue", &UIPanel::renderQueue);
    f.Within("startingRenderQueue", &UIPanel::startingRenderQueue, 0, kDocumentDepthLimit);
    f.Within("sortingOrder", &UIPanel::sortingOrder_, -kDocumentDepthLimit, kDocumentDepthLimit);
}

}  // namespace prelude
