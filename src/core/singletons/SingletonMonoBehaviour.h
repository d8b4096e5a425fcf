#pragma once

#include "base/TypeName.h"
#include "core/log/D.h"
#include "platform/engine/Component.h"

namespace KVN {

/// A component whose most recently created instance can be reached from anywhere.
/// A class that overrides OnCreate calls this one's.
template <class T>
class SingletonMonoBehaviour : public Engine::Component {
public:
    /// Logs an error while there is none. A destroyed one stays the instance, and tests false, until CleanInstance.
    [[nodiscard]] static Engine::Ref<T> Instance() {
        if (s_Instance.Id() == 0) {
            D::Error("SingletonMonoBehaviour Object have no be init. type = {0}", Base::FullTypeName(typeid(T)));
        }
        return s_Instance;
    }

    void CleanInstance() noexcept { s_Instance = nullptr; }

protected:
    void OnCreate() override { s_Instance = GetComponent<T>(); }

private:
    static inline Engine::Ref<T> s_Instance;
};

} // namespace KVN
