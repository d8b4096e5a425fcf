/*
 * Fills the window's widgets with sample content once the layout has loaded. OnLoad looks up each
 * widget by its path and passes over one it does not find, so a changed layout leaves that part
 * empty. The carousels and lists are given the free functions below as callbacks, which know a
 * slot or an entry only by its index and keep nothing between calls.
 */
#include "WidgetsWindow.h"

#include "core/log/D.h"
#include "platform/ui/text/Text.h"
#include "ui/widgets/carousel/ScrollViewPro.h"
#include "ui/widgets/charts/RadarChart.h"
#include "ui/widgets/image/KVNImage.h"
#include "ui/widgets/list/KVNLoopListView.h"
#include "ui/widgets/tabs/KVNTabGroup.h"
#include "ui/widgets/text/KVNRichText.h"

#include <array>
#include <string>

namespace Sample {

using Engine::Ref;
using Engine::SceneObject;
using KVN::UI::KVNLoopListView;
using KVN::UI::ScrollViewPro;

namespace {

/// Enough entries that only recycling makes the lists affordable.
constexpr int ListLength = 100'000;

/// A carousel tells each slot which item it now shows; a ring, which has no items, tells it 0 and keeps its labels.
void LabelSlot(Ref<SceneObject> slot, int index) {
    if (const auto label = slot->GetComponentInChildren<Engine::Text>()) {
        // An index of 7 is shown as 7. An index of 0 is shown as the slot's place among its
        // siblings, so that a ring's slots, all told 0, still differ.
        const int number = index > 0 ? index : slot->GetTransform()->SiblingIndex();
        label->SetText(std::to_string(number));
    }
}

/// Each entry shows its number, on one of three colours, so that a picture shows where a list stands.
KVNLoopListView::ItemRef MakeEntry(KVNLoopListView& list, int index) {
    static constexpr std::array Colors{Engine::Color(0.93f, 0.64f, 0.3f, 1), Engine::Color(0.45f, 0.78f, 0.5f, 1),
                                       Engine::Color(0.5f, 0.64f, 0.95f, 1)};
    // The entry may have shown another index before, so both its colour and its label are set
    // again below.
    const KVNLoopListView::ItemRef item = list.NewListViewItem("Entry");
    if (!item) {
        return item;
    }
    if (const auto image = item->GetComponent<KVN::UI::KVNImage>()) {
        // The remainder keeps the lookup in range: entry 4 gives 4 % 3 = 1, the second colour.
        image->SetColor(Colors.at(static_cast<size_t>(index) % Colors.size()));
    }
    if (const auto label = item->GetComponentInChildren<Engine::Text>()) {
        label->SetText(std::to_string(index));
    }
    return item;
}

} // namespace

void WidgetsWindow::OnLoad() {
    AddListener(KVN::EventTriggerType::Click, "Back", {this, &WidgetsWindow::OnBackClick});
    for (const char* path : {"Pages/Carousels/Strip", "Pages/Carousels/Plain", "Pages/Carousels/Ring"}) {
        if (const auto carousel = GetComponent<ScrollViewPro>(path)) {
            carousel->onInitializeItem.Add(LabelSlot);
        }
    }
    if (const auto radar = GetComponent<KVN::UI::RadarChart>("Pages/Charts/Radar")) {
        radar->SetValue(0.9f, 0.5f, 0.7f, 0.3f, 0.6f);
    }
    for (const char* path : {"Pages/Lists/Down", "Pages/Lists/Up", "Pages/Lists/Right", "Pages/Lists/Left"}) {
        if (const auto list = GetComponent<KVNLoopListView>(path)) {
            // The list gets a length and a callback, not 100,000 objects; MakeEntry supplies an
            // entry when the list asks for its index.
            list->InitListView(ListLength, MakeEntry);
        }
    }
    if (const auto rich = GetComponent<KVN::UI::KVNRichText>("Pages/Lists/Rich/Text")) {
        rich->SetText("<b>Rich text</b> mixes <color=#D9534F>colours</color>, <i>styles</i> and links: read the "
                      "[-2#terms] before you trade.");
        // The handler captures nothing, so it does not depend on how long the window lives.
        rich->OnHrefClick.Add([](const std::string& name, int) { KVN::D::Log("Link clicked: {0}", name); });
    }
    if (const auto tabs = GetComponent<KVN::UI::KVNTabGroup>("Tabs")) {
        tabs->SetDefaultTabOn(GetComponent<KVN::UI::KVNTab>("Tabs/Carousels").Get());
    }
}

void WidgetsWindow::OnBackClick(Ref<SceneObject> /*button*/, Engine::PointerEventData& /*event*/) {
    OnReturn();
}

} // namespace Sample
