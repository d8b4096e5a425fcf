/*
 * Declares a selectable control that handles pointer clicks and submit events, and has an event
 * that others can subscribe to.
 */
#pragma once

#include "base/Event.h"
#include "platform/ui/controls/Selectable.h"

namespace Engine {

class Button : public Selectable, public IPointerClickHandler, public ISubmitHandler {
public:
    Base::Event<> Clicked;

    void OnPointerClick(PointerEventData& event) override;
    void OnSubmit(BaseEventData& event) override;

    static void RegisterType();
};

} // namespace Engine
