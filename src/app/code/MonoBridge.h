#pragma once

#include "core/values/StringMixedDictionary.h"
#include "platform/engine/Component.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace KVN {

/// The values stored with a MonoBridge.
class MonoData : public StringMixedDictionary {};

/// The behaviour behind a MonoBridge.
class IMonoInterface {
public:
    virtual ~IMonoInterface() = default;

    [[nodiscard]] virtual std::shared_ptr<MonoData> data() const = 0;
    virtual void SetData(std::shared_ptr<MonoData> data) = 0;

    virtual void OnCreate() = 0;
    virtual void OnStart() = 0;
    virtual void OnUpdate() = 0;
    virtual void OnFixedUpdate() = 0;
    virtual void OnLateUpdate() = 0;
    virtual void OnEnable() = 0;
    virtual void OnDisable() = 0;
    virtual void OnDestroy() = 0;
};

class MonoHelper {
public:
    /// Logs an error and answers null for a class that it does not know. This application has no such classes.
    [[nodiscard]] static std::shared_ptr<IMonoInterface> Create(std::string_view className);
};

/// A component whose behaviour is the class that its layout names.
class MonoBridge final : public Engine::Component {
public:
    std::string targetClass;
    /// Null until the layout or SetValue gives it a value.
    std::shared_ptr<MonoData> data;

    [[nodiscard]] const std::shared_ptr<IMonoInterface>& target() const noexcept { return m_Target; }

    [[nodiscard]] bool HasValue(std::string_view key) const { return data && data->Find(key); }

    template <class T>
    [[nodiscard]] T GetValue(std::string_view key) const {
        const MixedValue* cell = FindCell(key);
        return cell ? cell->GetValue<T>() : T();
    }

    template <class T>
    bool TryGetValue(std::string_view key, T& value) const {
        value = GetValue<T>(key);
        return HasValue(key);
    }

    template <class T>
    void SetValue(std::string_view key, T value) {
        EnsureCell(key).SetValue<T>(std::move(value));
    }

    static void RegisterType();

private:
    [[nodiscard]] MixedValue* FindCell(std::string_view key) const;
    MixedValue& EnsureCell(std::string_view key);
    void Forward(void (IMonoInterface::*moment)()) const;

    void OnCreate() override;
    void OnStart() override { Forward(&IMonoInterface::OnStart); }
    void OnUpdate() override { Forward(&IMonoInterface::OnUpdate); }
    void OnFixedUpdate() override { Forward(&IMonoInterface::OnFixedUpdate); }
    void OnLateUpdate() override { Forward(&IMonoInterface::OnLateUpdate); }
    void OnEnable() override { Forward(&IMonoInterface::OnEnable); }
    void OnDisable() override { Forward(&IMonoInterface::OnDisable); }
    void OnDestroy() override { Forward(&IMonoInterface::OnDestroy); }

    std::shared_ptr<IMonoInterface> m_Target;
};

} // namespace KVN
