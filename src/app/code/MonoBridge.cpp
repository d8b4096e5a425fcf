#include "app/code/MonoBridge.h"

#include "base/reflect/Class.h"
#include "core/log/D.h"

namespace KVN {

std::shared_ptr<IMonoInterface> MonoHelper::Create(std::string_view className) {
    D::Error("Mono interface implement not found, named {0}", className);
    return nullptr;
}

void MonoBridge::RegisterType() {
    Reflect::Class<MonoData>().Base<StringMixedDictionary>();
    // The data is stored by value, so that a clone does not share it with its template.
    Reflect::Class<MonoBridge>()
        .Base<Engine::Component>()
        .Field("targetClass", &MonoBridge::targetClass)
        .StoredProperty(
            "data", [](const MonoBridge& bridge) { return bridge.data ? Reflect::Save(*bridge.data) : Base::Value(); },
            [](MonoBridge& bridge, const Base::Value& stored) {
                bridge.data = Reflect::Load<std::shared_ptr<MonoData>>(stored);
            });
}

MixedValue* MonoBridge::FindCell(std::string_view key) const {
    const std::shared_ptr<MixedValue>* cell = data ? data->Find(key) : nullptr;
    return cell ? cell->get() : nullptr;
}

MixedValue& MonoBridge::EnsureCell(std::string_view key) {
    if (!data) {
        data = std::make_shared<MonoData>();
    }
    if (!FindCell(key)) {
        data->Set(std::string(key), std::make_shared<MixedValue>());
    }
    return *FindCell(key);
}

void MonoBridge::Forward(void (IMonoInterface::*moment)()) const {
    if (m_Target) {
        (*m_Target.*moment)();
    }
}

void MonoBridge::OnCreate() {
    if (targetClass.empty()) {
        return;
    }
    m_Target = MonoHelper::Create(targetClass);
    if (!m_Target) {
        D::Error("Instantiate MonoInterface <{0}> failed.", targetClass);
        return;
    }
    m_Target->SetData(data);
    m_Target->OnCreate();
}

} // namespace KVN
