#pragma once

#include "platform/engine/SceneObject.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace KVN::UI {

class UIBase;

/// What a window is shown with. Windows derive their own argument types from it.
class UIData {
public:
    virtual ~UIData() = default;

    /// For the game code; the framework never calls it.
    std::function<void(UIBase&)> onShown;
    /// False keeps the window open when its mask is clicked or dragged, whatever its kind.
    bool closeOnMask = true;

    /// Names a window made by UIBase::Create.
    [[nodiscard]] virtual std::string name() const { return m_Name; }
    virtual void SetName(std::string name) { m_Name = std::move(name); }
    /// A ready layout, which the window adopts instead of loading its own.
    [[nodiscard]] virtual Engine::Ref<Engine::SceneObject> gameObject() const { return m_GameObject; }
    virtual void SetGameObject(Engine::SceneObject* layout) { m_GameObject = layout; }

private:
    std::string m_Name;
    Engine::Ref<Engine::SceneObject> m_GameObject;
};

using UIDataPtr = std::shared_ptr<UIData>;

} // namespace KVN::UI
