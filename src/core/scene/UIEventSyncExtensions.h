#pragma once

#include "platform/ui/controls/Dropdown.h"
#include "platform/ui/controls/InputField.h"
#include "platform/ui/controls/Slider.h"
#include "platform/ui/controls/Toggle.h"

/// Shows a value in a control without telling its listeners, for when the value came from them.
namespace KVN::UIEventSyncExtensions {

inline void Set(const Engine::Ref<Engine::Slider>& control, float value) {
    control->SetValueWithoutNotify(value);
}

inline void Set(const Engine::Ref<Engine::Toggle>& control, bool value) {
    control->SetIsOnWithoutNotify(value);
}

inline void Set(const Engine::Ref<Engine::InputField>& control, std::string_view value) {
    control->SetTextWithoutNotify(value);
}

inline void Set(const Engine::Ref<Engine::Dropdown>& control, int value) {
    control->SetValueWithoutNotify(value);
}

} // namespace KVN::UIEventSyncExtensions
