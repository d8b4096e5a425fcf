/*
 * Compares a frame in which 1000 merged graphics stay unchanged with one in which they are marked
 * for combining again. Both benchmarks build the same scene through RunFrames and differ only in
 * the `recombine` flag; the reporter pairs them by the _Baseline suffix.
 */
#include "platform/engine/FrameLoop.h"
#include "platform/render/Camera.h"
#include "platform/render/Rendering.h"
#include "platform/ui/canvas/Canvas.h"
#include "support/Bench.h"
#include "ui/widgets/merge/MergeGraphic.h"
#include "ui/widgets/merge/MergeUIRender.h"

namespace {

using namespace Engine;
using namespace KVN::MergeUI;

constexpr int GraphicCount = 1000;

void RunFrames(benchmark::State& state, bool recombine) {
    const auto camera = SceneObject::Create()->AddComponent<Camera>();
    const auto canvas = SceneObject::Create()->AddComponent<Canvas>();
    canvas->SetRenderMode(RenderMode::ScreenSpaceCamera);
    canvas->SetWorldCamera(camera);
    const auto panel = RectTransform::Create("Panel", canvas->GetTransform());
    const auto render = panel->GetSceneObject()->AddComponent<MergeUIRender>();
    render->m_material = Material::DefaultUI();
    for (int i = 0; i < GraphicCount; ++i) {
        SceneObject::Create("Tile", panel)->AddComponent<MergeImage>();
    }
    // The first frames do the initial building, which must stay out of the time and the counters.
    for (int warmUp = 0; warmUp < 4; ++warmUp) {
        FrameLoop::RunFrame();
    }
    // Read after the warm-up, so that the difference covers the timed frames alone. It is a total
    // for the run, not a figure per frame.
    const uint64_t before = RebuildQueue::RebuildCount();
    {
        // The inner block ends the allocation count before the other counters are written and the
        // scene is destroyed.
        const Bench::CountAllocations allocations(state);
        for ([[maybe_unused]] auto _ : state) {
            if (recombine) {
                render->MarkDirty();
            }
            FrameLoop::RunFrame();
        }
    }
    state.counters["rebuilds"] = static_cast<double>(RebuildQueue::RebuildCount() - before);
    state.counters["draws"] = Rendering::Statistics().DrawCalls;
    DestroyImmediate(canvas->GetSceneObject());
    DestroyImmediate(camera->GetSceneObject());
}

void CleanMergedFrame(benchmark::State& state) {
    RunFrames(state, false);
}

// The same graphics, combined anew in each frame.
void CleanMergedFrame_Baseline(benchmark::State& state) {
    RunFrames(state, true);
}

BENCHMARK(CleanMergedFrame);
BENCHMARK(CleanMergedFrame_Baseline);

} // namespace
