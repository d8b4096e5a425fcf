/*
 * Tints the graphics of one carousel slot and turns objects into drag handles. The controls are
 * cached by init, and set_color reaches just that cache, so init has to run again after
 * colorControlList changes. On start, either component may give its object an event listener, to
 * which the carousel then subscribes its own drag handlers.
 */
#include "ui/widgets/carousel/ScrollViewProItem.h"

#include "base/reflect/Class.h"
#include "platform/ui/graphics/Image.h"
#include "platform/ui/text/Text.h"
#include "ui/widgets/carousel/ScrollViewPro.h"
#include "ui/widgets/events/EventTriggerListener.h"
#include "ui/widgets/image/UISkewImage.h"

namespace KVN::UI {
namespace {

void MakeDragHandle(Engine::SceneObject& object, ScrollViewPro* carousel) {
    // Without a carousel the object gets no listener at all.
    if (carousel != nullptr) {
        carousel->TakeDragsFrom(*object.AddComponent<EventTriggerListener>());
    }
}

} // namespace

void ScrollViewProItem::init() {
    // Emptied first, so that a repeated call doesn't hold each control twice.
    m_Controls.clear();
    const auto collect = [this](Engine::Ref<Engine::Graphic> control) {
        if (control && !control.As<UISkewImage>()) {
            m_Controls.push_back(control);
        }
    };
    for (const auto& entry : colorControlList) {
        if (entry) {
            // One object may carry several kinds of graphic, and each that is found is collected.
            collect(entry->GetComponent<Engine::Image>());
            collect(entry->GetComponent<Engine::RawImage>());
            collect(entry->GetComponent<Engine::Text>());
        }
    }
}

void ScrollViewProItem::set_color(Engine::Color color) {
    for (const auto& control : m_Controls) {
        if (control) {
            control->SetColor(color);
        }
    }
}

void ScrollViewProItem::OnStart() {
    if (autoFindEnchanceScollView) {
        MakeDragHandle(*GetSceneObject(), GetComponentInParent<ScrollViewPro>());
    }
}

void ScrollViewProItem::RegisterType() {
    Reflect::Class<ScrollViewProItem>()
        .Base<Engine::Component>()
        .Field("colorControlList", &ScrollViewProItem::colorControlList)
        .Field("autoFindEnchanceScollView", &ScrollViewProItem::autoFindEnchanceScollView);
}

void ScrollViewProDragItem::OnStart() {
    MakeDragHandle(*GetSceneObject(), esv);
}

void ScrollViewProDragItem::RegisterType() {
    Reflect::Class<ScrollViewProDragItem>().Base<Engine::Component>().Field("esv", &ScrollViewProDragItem::esv);
}

} // namespace KVN::UI
