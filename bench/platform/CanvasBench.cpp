/*
 * Measures what a frame costs over one canvas of 1,000 graphics, first with nothing changed and
 * then with each graphic marked dirty before the frame. Both benchmarks go through RunFrames,
 * which builds the scene, runs it in, counts allocations and rebuilds over the timed frames, and
 * unloads it. The raw pointers from Populate are for use only until that unload.
 */
#include "platform/engine/FrameLoop.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"
#include "platform/render/Rendering.h"
#include "platform/render/Texture.h"
#include "platform/ui/canvas/Canvas.h"
#include "platform/ui/graphics/Image.h"
#include "platform/ui/graphics/RawImage.h"
#include "platform/ui/layout/GridLayoutGroup.h"
#include "support/Bench.h"

namespace {

using namespace Engine;

constexpr int GraphicCount = 1000;

// A grid of tiles, each with an icon on it: two textures that alternate all the way through.
std::vector<Graphic*> Populate() {
    const auto canvas = SceneObject::Create();
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<GridLayoutGroup>()->SetCellSize({30, 30});
    const auto iconTexture = Texture::Create(2, 2);
    std::vector<Graphic*> graphics;
    // Each pass adds two graphics, so 500 tiles and 500 icons bring the list to exactly 1,000.
    while (graphics.size() < GraphicCount) {
        const auto tile = SceneObject::Create("Tile", canvas->GetTransform())->AddComponent<Image>();
        const auto icon = SceneObject::Create("Icon", tile->GetTransform())->AddComponent<RawImage>();
        icon->SetTexture(iconTexture);
        icon->GetRectTransform()->SetSizeDelta({20, 20});
        graphics.insert(graphics.end(), {tile, icon});
    }
    return graphics;
}

void RunFrames(benchmark::State& state, bool dirty) {
    const std::vector<Graphic*> graphics = Populate();
    // Run before counting starts, so that the first work on a newly built canvas stays out of the
    // figures.
    FrameLoop::RunFrame();
    FrameLoop::RunFrame();
    const uint64_t before = RebuildQueue::RebuildCount();
    {
        // The inner scope ends the counting before the teardown below.
        const Bench::CountAllocations allocations(state);
        for ([[maybe_unused]] auto _ : state) {
            if (dirty) {
                std::ranges::for_each(graphics, &Graphic::SetVerticesDirty);
            }
            FrameLoop::RunFrame();
        }
    }
    const auto rebuilds = static_cast<double>(RebuildQueue::RebuildCount() - before);
    // Averaged over the iterations: 5,000 rebuilds in 50 frames would show as 100. The draw count
    // below is a plain reading, taken before the unload and its extra frame.
    state.counters["rebuilds"] = benchmark::Counter(rebuilds, benchmark::Counter::kAvgIterations);
    state.counters["draws"] = Rendering::Statistics().DrawCalls;
    Scene::Active()->Unload();
    FrameLoop::RunFrame();
}

void UnchangedCanvasOf1000Graphics(benchmark::State& state) {
    RunFrames(state, false);
}
BENCHMARK(UnchangedCanvasOf1000Graphics);

// The same canvas, rebuilt in every frame.
void UnchangedCanvasOf1000Graphics_Baseline(benchmark::State& state) {
    RunFrames(state, true);
}
BENCHMARK(UnchangedCanvasOf1000Graphics_Baseline);

} // namespace
