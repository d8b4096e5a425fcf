#include "WidgetsWindow.h"

#include "platform/ui/text/Text.h"
#include "ui/widgets/carousel/ScrollViewPro.h"
#include "ui/widgets/charts/RadarChart.h"
#include "ui/widgets/tabs/KVNTabGroup.h"

#include <string>

namespace Sample {

using Engine::Ref;
using Engine::SceneObject;
using KVN::UI::ScrollViewPro;

namespace {

/// A carousel tells each slot which item it now shows; a ring, which has no items, tells it 0 and keeps its labels.
void LabelSlot(Ref<SceneObject> slot, int index) {
    if (const auto label = slot->GetComponentInChildren<Engine::Text>()) {
        const int number = index > 0 ? index : slot->GetTransform()->SiblingIndex();
        label->SetText(std::to_string(number));
    }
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
    if (const auto tabs = GetComponent<KVN::UI::KVNTabGroup>("Tabs")) {
        tabs->SetDefaultTabOn(GetComponent<KVN::UI::KVNTab>("Tabs/Carousels").Get());
    }
}

void WidgetsWindow::OnBackClick(Ref<SceneObject> /*button*/, Engine::PointerEventData& /*event*/) {
    OnReturn();
}

} // namespace Sample
