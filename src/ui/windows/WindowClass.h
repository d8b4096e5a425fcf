#pragma once

#include "base/TypeName.h"
#include "ui/windows/UIBase.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace Reflect {
class Type;
}

namespace KVN::UI {

/// A window class as a value: made from a C++ class, which need not be registered, or from a reflected type.
class WindowClass {
public:
    WindowClass(const Reflect::Type& type);

    template <std::derived_from<UIBase> T>
    [[nodiscard]] static WindowClass Of() {
        return {Base::ShortTypeName(typeid(T)), [] { return std::make_shared<T>(); }, &IsInstance<T>};
    }

    /// The short name, which is also the default name of its windows.
    [[nodiscard]] const std::string& Name() const noexcept { return m_Name; }
    [[nodiscard]] std::string NameOrDefault(std::string_view name) const {
        return name.empty() ? m_Name : std::string(name);
    }
    /// Null when the class is no window class.
    [[nodiscard]] WindowPtr Create() const { return m_Create(); }
    [[nodiscard]] bool Includes(const UIBase& window) const { return m_Includes(window); }

    template <class T>
    [[nodiscard]] static bool IsInstance(const UIBase& window) {
        return dynamic_cast<const T*>(&window) != nullptr;
    }

private:
    WindowClass(std::string name, std::function<WindowPtr()> create, std::function<bool(const UIBase&)> includes)
        : m_Name(std::move(name)), m_Create(std::move(create)), m_Includes(std::move(includes)) {}

    std::string m_Name;
    std::function<WindowPtr()> m_Create;
    std::function<bool(const UIBase&)> m_Includes;
};

} // namespace KVN::UI
