/*
 * Gives canvas tests a screen and a root canvas, helpers that place components on it, and a
 * matcher for the rectangles that result. Add makes a new object from two corners, Attach puts a
 * further component on an object already there, and WorldRect reads the outcome back.
 */
#pragma once

#include "platform/engine/Screen.h"
#include "platform/ui/canvas/Canvas.h"
#include "support/engine/EngineTest.h"

namespace Testing {

/// Matches a Rect to within a hundredth.
MATCHER_P4(IsRect, x, y, width, height, "") {
    *result_listener << fmt::format("which is {} {} {} {}", arg.X, arg.Y, arg.Width, arg.Height);
    return glm::distance(glm::vec4(arg.X, arg.Y, arg.Width, arg.Height), glm::vec4(x, y, width, height)) < 0.01f;
}

/// An overlay canvas on a screen of 400 by 300.
class CanvasFixture : public EngineTest {
protected:
    CanvasFixture() {
        Engine::Screen::Configure({.Width = 400, .Height = 300});
        Root = Spawn<Engine::Canvas>();
    }
    // An error still in the log fails the test, so one that provokes errors has to call ClearLog
    // before it ends.
    void TearDown() override { EXPECT_THAT(Errors(), ::testing::IsEmpty()); }

    /// A T over this area, counted from the bottom left of its parent.
    template <class T>
    Engine::Ref<T> Add(Engine::Rect area = {0, 0, 100, 100}, const Engine::Component* parent = nullptr) {
        const auto rect = Engine::RectTransform::Create("Item", parent ? parent->GetTransform() : Root->GetTransform());
        // With both anchors in the parent's corner, the offsets are plain distances from it,
        // whatever the parent's size.
        rect->SetAnchors({0, 0}, {0, 0});
        rect->SetOffsets(area.Min(), area.Max());
        return rect->GetSceneObject()->GetOrAddComponent<T>();
    }

    template <class T>
    static Engine::Ref<T> Attach(const Engine::Component* beside) {
        return beside->GetSceneObject()->AddComponent<T>();
    }

    static Engine::Rect WorldRect(const Engine::Component* component) {
        const auto corners = component->GetComponent<Engine::RectTransform>()->WorldCorners();
        return Engine::Rect::FromMinMax(corners[0], corners[2]);
    }

    Engine::Ref<Engine::Canvas> Root;
};

} // namespace Testing
