#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/SceneObject.h"

#include <functional>
#include <string>
#include <vector>

namespace NYX::OAuth::UI {

/// Lists login platforms as buttons, to log in with or to bind to the account. Fill the fields before its first frame.
class LoginGroupView : public Engine::Component {
public:
    std::vector<std::string> LoginTypeList;
    bool IsBind = false;
    /// Called when the player has closed the view, which only a view for binding allows.
    std::function<void()> CloseAction;
    std::function<void(const std::string& type, bool isBind)> SelectedLoginCallback;

    [[nodiscard]] const std::vector<std::string>& BindedAccounts() const noexcept { return m_BindedAccounts; }
    void SetBindedAccounts(std::vector<std::string> accounts);

    void Login(const std::string& type);
    void Bind(const std::string& type);
    /// Marks the items of bound platforms.
    void UpdateUI();
    /// Makes an item for each platform.
    void LoadLoginType();

    static void RegisterType();

protected:
    void OnStart() override;

private:
    void AddItem(const Engine::Ref<Engine::SceneObject>& layout, size_t index);
    void Select(const std::string& type, bool isBind);
    void Close();

    Engine::Ref<Engine::Transform> m_ListViewTransform;
    std::vector<std::string> m_BindedAccounts;
    std::vector<Engine::Ref<Engine::SceneObject>> m_LoginItems;
};

} // namespace NYX::OAuth::UI
