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

/// A list of `count` entries, scrolled back and forth one step a frame. Only the list whose turn it is stays active,
/// so that a frame runs its own list alone.
class ScrolledList {
public:
    explicit ScrolledList(int count) : m_Object(Serializer::LoadLayout(Base::Json::Parse(Layout))) {
        m_Object->Wake();
        m_List = m_Object->GetComponent<KVNLoopListView>();
        m_List->InitListView(count, [](KVNLoopListView& view, int index) {
            return view.NewListViewItem(index % 3 == 0 ? "Large" : "Small");
        });
        m_List->MovePanelToItemIndex(100, 0);
        while (m_Frame < 2 * FramesPerSweep) {
            Step();
        }
    }
    ~ScrolledList() { DestroyImmediate(m_Object); }
    ScrolledList(const ScrolledList&) = delete;
    ScrolledList& operator=(const ScrolledList&) = delete;

    void Step() {
        const auto content = m_List->ContainerTrans();
        const float step = m_Frame++ / FramesPerSweep % 2 == 0 ? UnitsPerFrame : -UnitsPerFrame;
        content->SetAnchoredPosition(content->AnchoredPosition() + Vector2(0, step));
        FrameLoop::RunFrame();
    }
    void SetActive(bool active) { m_Object->SetActive(active); }
    [[nodiscard]] int Objects() const { return m_List->ContainerTrans()->ChildCount(); }

private:
    Ref<SceneObject> m_Object;
    Ref<KVNLoopListView> m_List;
    int m_Frame = 0;
};

// A frame of a list of a million entries, against one of a thousand.
void ScrollingListFrame(benchmark::State& state) {
    KVN::UI::RegisterTypes();
    ScrolledList large(1'000'000);
    ScrolledList small(1000);
    Bench::TimeInTurn(
        state, [&] { large.Step(); }, [&] { small.Step(); },
        [&] {
            small.SetActive(false);
            large.SetActive(true);
        },
        [&] {
            large.SetActive(false);
            small.SetActive(true);
        },
        Bench::Threads::This);
    state.counters["objects"] = large.Objects();
}
BENCHMARK(ScrollingListFrame)->UseManualTime();

} // namespace
