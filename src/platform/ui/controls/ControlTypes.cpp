// The fields by which layouts describe controls.
#include "platform/ui/controls/ControlTypes.h"

#include "base/reflect/Class.h"
#include "platform/engine/SceneObject.h"
#include "platform/render/Sprite.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Dropdown.h"
#include "platform/ui/controls/InputField.h"
#include "platform/ui/controls/ScrollView.h"
#include "platform/ui/controls/Scrollbar.h"
#include "platform/ui/controls/Slider.h"
#include "platform/ui/controls/TextView.h"
#include "platform/ui/controls/Toggle.h"
#include "platform/ui/controls/ToggleGroup.h"
#include "platform/ui/graphics/Image.h"
#include "platform/ui/input/EventSystem.h"
#include "platform/ui/input/EventTrigger.h"
#include "platform/ui/input/GraphicRaycaster.h"
#include "platform/ui/input/InputModule.h"
#include "platform/ui/text/Text.h"

namespace Engine {

// Field is given the member itself and no setter, so the description names no code of the class to
// run when the value is written.
void EventSystem::RegisterType() {
    Reflect::Class<EventSystem>().Base<Component>().Field("DragThreshold", &EventSystem::m_DragThreshold);
}

// Without fields, only the type and its base are described, and none of its state.
void InputModule::RegisterType() {
    Reflect::Class<InputModule>().Base<Component>();
}

void InputSource::RegisterType() {
    Reflect::Class<InputSource>().Base<Component>();
}

void EventTrigger::RegisterType() {
    Reflect::Class<EventTrigger>().Base<Component>();
}

void GraphicRaycaster::RegisterType() {
    Reflect::Class<GraphicRaycaster>().Base<UIComponent>();
}

// The controls that name Selectable as their base list only what they add to these fields. The
// strings are the names that layouts use: a member can be renamed on its own, but its string only
// together with the layouts.
void Selectable::RegisterType() {
    Reflect::Class<Selectable>()
        .Base<UIComponent>()
        .Field("Interactable", &Selectable::m_Interactable)
        .Field("TargetGraphic", &Selectable::m_TargetGraphic)
        .Field("Transition", &Selectable::m_Transition)
        .Field("Colors", &Selectable::m_Colors)
        .Field("Sprites", &Selectable::m_Sprites);
}

// Clicked is left out, so a layout cannot describe it through this type; subscribers have to be
// added in code.
void Button::RegisterType() {
    Reflect::Class<Button>().Base<Selectable>();
}

void Toggle::RegisterType() {
    Reflect::Class<Toggle>()
        .Base<Selectable>()
        .Field("IsOn", &Toggle::m_IsOn)
        .Field("Group", &Toggle::m_Group)
        .Field("Checkmark", &Toggle::m_Checkmark);
}

// Built on Component rather than UIComponent, which is the base that brings a RectTransform with
// it.
void ToggleGroup::RegisterType() {
    Reflect::Class<ToggleGroup>().Base<Component>().Field("AllowSwitchOff", &ToggleGroup::m_AllowSwitchOff);
}

// Value is bound as a plain member beside its limits, so the binding itself ties it neither to the
// range nor to WholeNumbers.
void Slider::RegisterType() {
    Reflect::Class<Slider>()
        .Base<Selectable>()
        .Field("Value", &Slider::m_Value)
        .Field("MinValue", &Slider::m_MinValue)
        .Field("MaxValue", &Slider::m_MaxValue)
        .Field("WholeNumbers", &Slider::m_WholeNumbers)
        .Field("Direction", &Slider::m_Direction)
        .Field("FillRect", &Slider::m_FillRect)
        .Field("HandleRect", &Slider::m_HandleRect);
}

void Scrollbar::RegisterType() {
    Reflect::Class<Scrollbar>()
        .Base<Selectable>()
        .Field("Value", &Scrollbar::m_Value)
        .Field("Size", &Scrollbar::m_Size)
        .Field("Direction", &Scrollbar::m_Direction)
        .Field("HandleRect", &Scrollbar::m_HandleRect);
}

void Dropdown::RegisterType() {
    Reflect::Class<Dropdown>()
        .Base<Selectable>()
        .Field("Value", &Dropdown::m_Value)
        .Field("Options", &Dropdown::m_Options)
        .Field("Template", &Dropdown::m_Template)
        .Field("CaptionText", &Dropdown::m_CaptionText)
        .Field("CaptionImage", &Dropdown::m_CaptionImage);
}

// The one type here that is based on Graphic. It adds no fields to those of its base.
void TextHighlight::RegisterType() {
    Reflect::Class<TextHighlight>().Base<Graphic>();
}

void InputField::RegisterType() {
    Reflect::Class<InputField>()
        .Base<Selectable>()
        .Field("Text", &InputField::m_Text)
        .Field("TextComponent", &InputField::m_TextComponent)
        .Field("Placeholder", &InputField::m_Placeholder)
        .Field("LineType", &InputField::m_LineType)
        .Field("ContentType", &InputField::m_ContentType)
        .Field("CharacterLimit", &InputField::m_CharacterLimit)
        .Field("ReadOnly", &InputField::m_ReadOnly)
        .Field("SelectionColor", &InputField::m_SelectionColor);
}

void ScrollView::RegisterType() {
    // Kept in a variable, because the loop below goes on adding to the same description once the
    // chain has ended.
    Reflect::Class<ScrollView> type;
    type.Base<UIComponent>()
        .Field("Content", &ScrollView::m_Content)
        .Field("Viewport", &ScrollView::m_Viewport)
        .Field("Horizontal", &ScrollView::m_Horizontal)
        .Field("Vertical", &ScrollView::m_Vertical)
        .Field("MovementType", &ScrollView::m_MovementType)
        .Field("Elasticity", &ScrollView::m_Elasticity)
        .Field("Inertia", &ScrollView::m_Inertia)
        .Field("DecelerationRate", &ScrollView::m_DecelerationRate)
        .Field("ScrollSensitivity", &ScrollView::m_ScrollSensitivity);
    // The settings of a bar sit in m_Bars under their axis, where no plain pointer to a member of
    // ScrollView can reach them, so each gets a getter and a setter instead. The two passes add
    // six properties, among them HorizontalScrollbar, HorizontalScrollbarVisibility and
    // VerticalScrollbarSpacing.
    for (const Axis axis : {HorizontalAxis, VerticalAxis}) {
        const std::string bar = axis == HorizontalAxis ? "HorizontalScrollbar" : "VerticalScrollbar";
        // T follows from the member pointer, so one body serves each of the three settings
        // whatever its type.
        const auto store = [&]<class T>(const std::string& name, T Bar::* field) {
            // The inner lambdas copy `axis` and `field`, since they may be called after this loop
            // has ended, when references to its variables would dangle.
            type.StoredProperty(
                name, [=](ScrollView& view) { return view.m_Bars[axis].*field; },
                [=](ScrollView& view, T value) { view.m_Bars[axis].*field = value; });
        };
        store(bar, &Bar::Control);
        store(bar + "Visibility", &Bar::Visibility);
        store(bar + "Spacing", &Bar::Spacing);
    }
}

// Describes the enums and plain structs itself and then lets each component class describe its own
// type. A new control needs its call added to the list below, or this function leaves it out.
void RegisterControlTypes() {
    // Values gets names alone, so only the place in the list can tie a name to its enumerator,
    // just as "Vertical", the second name given for Axis, belongs to VerticalAxis = 1. Keep each
    // list in the order of its enum: an enumerator inserted in the declaration alone would shift
    // every name after it.
    Reflect::Enum<Transition>().Values({"None", "ColorTint", "SpriteSwap"});
    Reflect::Enum<TrackDirection>().Values({"LeftToRight", "RightToLeft", "BottomToTop", "TopToBottom"});
    Reflect::Enum<MovementType>().Values({"Unrestricted", "Elastic", "Clamped"});
    Reflect::Enum<ScrollbarVisibility>().Values({"Permanent", "AutoHide", "AutoHideAndExpandViewport"});
    Reflect::Enum<LineType>().Values({"SingleLine", "MultiLineSubmit", "MultiLineNewline"});
    Reflect::Enum<ContentType>().Values({"Standard", "IntegerNumber", "DecimalNumber", "Alphanumeric", "Password"});
    // The fields of these structs are open to a free function, so they can be named here. The
    // component classes do it in a static member, which may also name fields that are not public.
    Reflect::Class<StateColors>()
        .Field("Normal", &StateColors::Normal)
        .Field("Highlighted", &StateColors::Highlighted)
        .Field("Pressed", &StateColors::Pressed)
        .Field("Selected", &StateColors::Selected)
        .Field("Disabled", &StateColors::Disabled)
        .Field("FadeDuration", &StateColors::FadeDuration);
    // Has no Normal and no FadeDuration, unlike the colours, so a layout can give neither for
    // sprites.
    Reflect::Class<StateSprites>()
        .Field("Highlighted", &StateSprites::Highlighted)
        .Field("Pressed", &StateSprites::Pressed)
        .Field("Selected", &StateSprites::Selected)
        .Field("Disabled", &StateSprites::Disabled);
    Reflect::Class<DropdownOption>().Field("Label", &DropdownOption::Label).Field("Picture", &DropdownOption::Picture);

    EventSystem::RegisterType();
    InputModule::RegisterType();
    InputSource::RegisterType();
    EventTrigger::RegisterType();
    GraphicRaycaster::RegisterType();
    // Goes ahead of the controls that name it as their base: Button, Toggle, Slider, Scrollbar,
    // Dropdown and InputField.
    Selectable::RegisterType();
    Button::RegisterType();
    Toggle::RegisterType();
    ToggleGroup::RegisterType();
    Slider::RegisterType();
    Scrollbar::RegisterType();
    Dropdown::RegisterType();
    TextHighlight::RegisterType();
    InputField::RegisterType();
    ScrollView::RegisterType();
}

} // namespace Engine
