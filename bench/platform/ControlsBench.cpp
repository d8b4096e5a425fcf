/*
 * Measures an idle frame of a scene full of controls, with the event system enabled and, as the
 * baseline, disabled. Both runs build the same objects through RunIdleFrames, so the gap between
 * them is what the enabled event system adds to a frame. Allocations are counted over the timed
 * frames alone.
 */
#include "platform/engine/FrameLoop.h"
#include "platform/engine/SceneObject.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/InputField.h"
#include "platform/ui/controls/ScrollView.h"
#include "platform/ui/graphics/Image.h"
#include "platform/ui/input/EventSystem.h"
#include "platform/ui/input/GraphicRaycaster.h"
#include "support/Bench.h"

namespace {

using namespace Engine;

constexpr int ButtonCount = 200;

// A scroll view of buttons under a resting mouse, and a field that is being edited.
void RunIdleFrames(benchmark::State& state, bool takesInput) {
    const auto root = SceneObject::Create();
    root->AddComponent<GraphicRaycaster>();
    root->AddComponent<EventSystem>()->SetEnabled(takesInput);
    const auto add = [](Transform* parent) { return RectTransform::Create("Item", parent)->GetSceneObject(); };
    const auto view = add(root->GetTransform())->AddComponent<ScrollView>();
    view->SetContent(RectTransform::Create("Content", view->GetTransform()));
    for (int i = 0; i < ButtonCount; ++i) {
        add(view->Content())->AddComponent<Image>()->GetSceneObject()->AddComponent<Button>();
    }
    add(root->GetTransform())->AddComponent<InputField>()->Activate();
    // Fed once and not repeated, so the pointer stays put during the timed frames.
    Input::FeedMouseMove({640, 360});
    // These frames take the first-time work of the new scene before counting begins.
    FrameLoop::RunFrame();
    FrameLoop::RunFrame();
    {
        const Bench::CountAllocations allocations(state);
        for (auto _ : state) {
            FrameLoop::RunFrame();
        }
    }
    // Everything above is parented under root, so this one call clears the scene for the next run.
    DestroyImmediate(root);
}

void IdleInput(benchmark::State& state) {
    RunIdleFrames(state, true);
}

void IdleInput_Baseline(benchmark::State& state) {
    RunIdleFrames(state, false);
}

BENCHMARK(IdleInput);
BENCHMARK(IdleInput_Baseline);

} // namespace
