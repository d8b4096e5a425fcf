#include "base/codec/Json.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/assets/Serializer.h"
#include "support/Bench.h"
#include "ui/RegisterTypes.h"
#include "ui/widgets/list/KVNLoopListView.h"

namespace {

using namespace Engine;
using namespace KVN::UI;

constexpr float UnitsPerFrame = 100;
/// Frames before the scroll turns round; it covers some 650 entries, from the 100th.
constexpr int FramesPerSweep = 400;

constexpr std::string_view Layout = R"({"components": [
    {"$type": "RectTransform", "SizeDelta": [400, 600]}, {"$type": "ScrollView", "Content": "./Content"},
    {"$type": "KVN.UI.KVNLoopListView", "mItemPrefabDataList": [{"mItemPrefab": "./Small"}, {"mItemPrefab": "./Large"}]}],
  "children": [{"name": "Content", "components": [{"$type": "RectTransform"}]},
    {"name": "Small", "components": [{"$type": "RectTransform", "SizeDelta": [400, 44]}]},
    {"name": "Large", "components": [{"$type": "RectTransform", "SizeDelta": [400, 100]}]}]})";

void Scroll(benchmark::State& state, int count) {
    KVN::UI::RegisterTypes();
    const auto object = Serializer::LoadLayout(Base::Json::Parse(Layout));
    object->Wake();
    const auto list = object->GetComponent<KVNLoopListView>();
    list->InitListView(count, [](KVNLoopListView& view, int index) {
        return view.NewListViewItem(index % 3 == 0 ? "Large" : "Small");
    });
    list->MovePanelToItemIndex(100, 0);
    int frame = 0;
    const auto scroll = [&, content = list->ContainerTrans()] {
        const float step = frame++ / FramesPerSweep % 2 == 0 ? UnitsPerFrame : -UnitsPerFrame;
        content->SetAnchoredPosition(content->AnchoredPosition() + Vector2(0, step));
        FrameLoop::RunFrame();
    };
    while (frame < 2 * FramesPerSweep) {
        scroll();
    }
    {
        const Bench::CountAllocations allocations(state);
        for ([[maybe_unused]] auto _ : state) {
            scroll();
        }
    }
    state.counters["objects"] = list->ContainerTrans()->ChildCount();
    DestroyImmediate(object);
}

void ScrollingListFrame(benchmark::State& state) {
    Scroll(state, 1'000'000);
}

void ScrollingListFrame_Baseline(benchmark::State& state) {
    Scroll(state, 1000);
}

BENCHMARK(ScrollingListFrame);
BENCHMARK(ScrollingListFrame_Baseline);

} // namespace
