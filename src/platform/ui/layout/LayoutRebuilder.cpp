/*
 * Lays out a tree of rectangles one axis at a time: Calculate lets layout elements work out their
 * sizes from the children up, then Control lets controllers place rectangles from the parent down.
 * Both passes finish for the width before they start for the height, so that a height can depend
 * on a width already set. Ask merges the answers of an object's elements into one number, on which
 * the LayoutUtility functions build. Marking lays nothing out itself; it registers a root with
 * RebuildQueue.
 */
#include "platform/ui/layout/LayoutRebuilder.h"

#include "platform/ui/canvas/EnabledComponents.h"
#include "platform/ui/canvas/RebuildQueue.h"
#include "platform/ui/layout/LayoutInterfaces.h"

#include <climits>

namespace Engine {
namespace {

// By index: a controller may add or remove children.
void ForEachChild(RectTransform& rect, Axis axis, void (*visit)(RectTransform&, Axis)) {
    for (size_t i = 0; i < rect.ChildView().size(); ++i) {
        if (auto* child = dynamic_cast<RectTransform*>(rect.ChildView()[i])) {
            visit(*child, axis);
        }
    }
}

void Calculate(RectTransform& rect, Axis axis) {
    if (HasEnabled<ILayoutController>(rect)) {
        ForEachChild(rect, axis, &Calculate);
    }
    // Comes after the children, whose results a group on this object may need for its own.
    ForEachEnabled<ILayoutElement>(rect, [&](ILayoutElement& element) {
        axis == HorizontalAxis ? element.CalculateLayoutInputHorizontal() : element.CalculateLayoutInputVertical();
    });
}

void Control(RectTransform& rect, Axis axis) {
    if (!HasEnabled<ILayoutController>(rect)) {
        return;
    }
    // Groups come second, because they share out a size that the other controllers may still
    // change.
    for (const bool groups : {false, true}) {
        ForEachEnabled<ILayoutController>(rect, [&](ILayoutController& controller) {
            if ((dynamic_cast<ILayoutGroup*>(&controller) != nullptr) == groups) {
                axis == HorizontalAxis ? controller.SetLayoutHorizontal() : controller.SetLayoutVertical();
            }
        });
    }
    ForEachChild(rect, axis, &Control);
}

float Ask(const RectTransform& rect, float (ILayoutElement::*question)()) {
    float result = 0;
    int highest = INT_MIN;
    ForEachEnabled<ILayoutElement>(rect, [&](ILayoutElement& element) {
        const int priority = element.LayoutPriority();
        // A negative answer leaves the highest priority alone, so a silent element does not hide a
        // lower one. Priorities 0, 1, 1 answering 50, 20, 30 give 50, then 20, then 30.
        const float answer = priority < highest ? -1 : (element.*question)();
        if (answer >= 0) {
            result = priority > highest ? answer : std::max(result, answer);
            highest = priority;
        }
    });
    return result;
}

} // namespace

void LayoutRebuilder::MarkLayoutForRebuild(RectTransform* rect) {
    if (!rect) {
        return;
    }
    // Climbs while the parent is a group, since a change here can alter what each of those groups
    // measures.
    while (rect->ParentRect() && HasEnabled<ILayoutGroup>(*rect->ParentRect())) {
        rect = rect->ParentRect();
    }
    if (HasEnabled<ILayoutController>(*rect)) {
        RebuildQueue::RegisterLayoutRoot(*rect);
    }
}

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* rect) {
    if (!rect) {
        return;
    }
    for (const Axis axis : {HorizontalAxis, VerticalAxis}) {
        Calculate(*rect, axis);
        Control(*rect, axis);
    }
}

float LayoutUtility::MinSize(const RectTransform& rect, Axis axis) {
    return Ask(rect, axis == HorizontalAxis ? &ILayoutElement::MinWidth : &ILayoutElement::MinHeight);
}

float LayoutUtility::PreferredSize(const RectTransform& rect, Axis axis) {
    const auto question = axis == HorizontalAxis ? &ILayoutElement::PreferredWidth : &ILayoutElement::PreferredHeight;
    return std::max(MinSize(rect, axis), Ask(rect, question));
}

float LayoutUtility::FlexibleSize(const RectTransform& rect, Axis axis) {
    return Ask(rect, axis == HorizontalAxis ? &ILayoutElement::FlexibleWidth : &ILayoutElement::FlexibleHeight);
}

} // namespace Engine
