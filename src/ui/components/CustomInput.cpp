/*
 * Feeds fake mouse clicks to the UI's input module and describes the game's mouse actions to an
 * input mapping service. AttachCustomInput installs a CustomInput as the current module's source;
 * CustomInputUtility then queues presses and releases on it and runs the module, which takes them
 * through WentDown and WentUp. While any are queued, the source reports a mouse and no touches.
 * The mapping provider is independent of this.
 */
#include "ui/components/CustomInput.h"

#include "base/async/RoutineTable.h"
#include "base/reflect/Class.h"
#include "core/routines/CoroutineMgr.h"
#include "platform/engine/SceneObject.h"
#include "platform/ui/input/EventSystem.h"
#include "platform/ui/input/InputModule.h"
#include "platform/vendors/InputMapping.h"
#include "platform/vendors/Vendor.h"

namespace KVN {
namespace {

using Vendors::InputMapping;

bool TakeOne(int& pending) noexcept {
    // The first test keeps the count from dropping below zero when nothing is queued.
    return pending > 0 && pending-- > 0;
}

Engine::Ref<Engine::InputModule> CurrentModule() {
    const auto system = Engine::EventSystem::Current();
    return system ? system->CurrentInputModule() : nullptr;
}

void Simulate(void (CustomInput::*queue)(Engine::Vector2)) {
    const auto module = CurrentModule();
    if (const auto input = module ? module->Source().As<CustomInput>() : nullptr) {
        (*input.*queue)(Engine::Vector2(0));
        // Runs the module now rather than at its next update, so the fake input is handled before
        // this returns.
        module->Process();
    }
}

InputMapping::Map MouseControls() {
    using enum InputMapping::MouseAction;
    const auto action = [](const char* label, ActionIds id, InputMapping::MouseAction mouse) {
        // The ids go out as the numbers of ActionIds, so Tab is 0, ZoomIn 1 and ZoomOut 2;
        // reordering that enum changes what the service is given.
        return InputMapping::Action{label, static_cast<int64_t>(id), mouse};
    };
    return {{
        {"Zoom", {action("Zoom In", ActionIds::ZoomIn, ScrollUp), action("Zoom Out", ActionIds::ZoomOut, ScrollDown)}},
        {"Tap", {action("Tap", ActionIds::Tab, LeftClick)}},
    }};
}

} // namespace

void CustomInput::RegisterType() {
    Reflect::Class<CustomInput>().Base<InputSource>();
}

void CustomInput::SimulateOnce(Engine::Vector2 pos) noexcept {
    ++m_PendingUps;
    SimulateLong(pos);
}

bool CustomInput::WentDown(Engine::MouseButton button) {
    // A queued press answers for whichever button is asked about, and the real input is not
    // consulted on that call.
    return TakeOne(m_PendingDowns) || InputSource::WentDown(button);
}

bool CustomInput::WentUp(Engine::MouseButton button) {
    return TakeOne(m_PendingUps) || InputSource::WentUp(button);
}

void CustomInputUtility::SimulateOnceClick() {
    Simulate(&CustomInput::SimulateOnce);
}

void CustomInputUtility::SimulateOnceClickDown() {
    Simulate(&CustomInput::SimulateLong);
}

void CustomInputUtility::SimulateOnceDelayClick(float delay) {
    // The module and its source are looked up when the delay ends, not now.
    CoroutineMgr::DelayCall(delay, SimulateOnceClick);
}

void AttachCustomInput::RegisterType() {
    Reflect::Class<AttachCustomInput>().Base<Engine::Component>();
}

void AttachCustomInput::OnStart() {
    StartRoutine(Base::CallAfter(nullptr, [this] {
        // The component is added even when there is no current module; it is then not installed as
        // a source.
        const auto input = GetSceneObject()->AddComponent<CustomInput>();
        if (const auto module = CurrentModule()) {
            module->SetSourceOverride(input);
        }
    }));
}

void InputMappingProviderBehaviour::RegisterType() {
    Reflect::Class<InputMappingProviderBehaviour>().Base<Engine::Component>();
}

void InputMappingProviderBehaviour::OnStart() {
    if (const auto service = Vendors::Vendor<InputMapping>::Find()) {
        service->SetProvider(MouseControls);
    }
}

void InputMappingProviderBehaviour::OnDestroy() {
    // The service is looked up again rather than kept from OnStart, and its absence is accepted in
    // both places.
    if (const auto service = Vendors::Vendor<InputMapping>::Find()) {
        service->ClearProvider();
    }
}

} // namespace KVN
