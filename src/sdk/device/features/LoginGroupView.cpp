#include "sdk/device/features/LoginGroupView.h"

#include "base/reflect/Class.h"
#include "base/text/Strings.h"
#include "platform/engine/assets/BuiltinResources.h"
#include "platform/engine/assets/Instantiate.h"
#include "platform/render/Sprite.h"
#include "platform/ui/canvas/RectTransform.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/graphics/Image.h"
#include "platform/ui/text/Text.h"
#include "sdk/core/log/LogUtil.h"

#include <algorithm>

namespace NYX::OAuth::UI {
namespace {

using Engine::Ref;
using Engine::SceneObject;

constexpr Engine::Vector2 ItemSize{450, 75};
constexpr float FirstItemDepth = 55;
constexpr float ItemPitch = 95;

Ref<SceneObject> Child(const Ref<SceneObject>& parent, std::string_view path) {
    return parent->GetTransform()->Find(path)->GetSceneObject();
}

} // namespace

void LoginGroupView::RegisterType() {
    Reflect::Class<LoginGroupView>("NYX.OAuth.UI.LoginGroupView")
        .Base<Engine::Component>()
        .Field("LoginTypeList", &LoginGroupView::LoginTypeList)
        .Field("IsBind", &LoginGroupView::IsBind);
}

void LoginGroupView::OnStart() {
    const auto closeButton = Child(GetSceneObject(), "loginContentView/top/closeBtn")->GetComponent<Engine::Button>();
    m_ListViewTransform = GetTransform()->Find("loginContentView/content/loginContentView/Viewport/Content");
    LoadLoginType();
    UpdateUI();
    closeButton->Clicked.Add([self = Ref(this)] {
        if (self) {
            self->Close();
        }
    });
}

void LoginGroupView::SetBindedAccounts(std::vector<std::string> accounts) {
    m_BindedAccounts = std::move(accounts);
    UpdateUI();
}

void LoginGroupView::Login(const std::string& type) {
    NYX_LOG("OAuth Login select type " + type);
    Select(type, false);
}

void LoginGroupView::Bind(const std::string& type) {
    NYX_LOG("OAuth Bind select type " + type);
    Select(type, true);
}

void LoginGroupView::UpdateUI() {
    for (size_t i = 0; i < std::min(LoginTypeList.size(), m_LoginItems.size()); ++i) {
        if (m_LoginItems[i] && std::ranges::find(m_BindedAccounts, LoginTypeList[i]) != m_BindedAccounts.end()) {
            Child(m_LoginItems[i], "Bind")->SetActive(IsBind);
        }
    }
}

void LoginGroupView::LoadLoginType() {
    const auto layout = Engine::BuiltinResources::Load<SceneObject>("Prefabs/LoginPlatformItem");
    if (!layout) {
        NYX_LOG("Not Found LoginPlatformItem Prefab");
        return;
    }
    for (size_t i = 0; i < LoginTypeList.size(); ++i) {
        AddItem(layout, i);
    }
}

void LoginGroupView::AddItem(const Ref<SceneObject>& layout, size_t index) {
    const std::string name = LoginTypeList[index];
    const Ref<SceneObject> item = Engine::Instantiate(layout, m_ListViewTransform.Get());

    const Ref<SceneObject> icon = Child(item, "Icon");
    if (const auto sprite = Engine::BuiltinResources::Load<Engine::Sprite>("Images/login_" + Base::ToLower(name))) {
        icon->GetComponent<Engine::Image>()->SetSprite(sprite.Get());
    } else {
        icon->SetActive(false);
    }
    Child(item, "Name")->GetComponent<Engine::Text>()->SetText(name);
    Child(item, "Bind")->SetActive(false);
    item->GetComponent<Engine::Button>()->Clicked.Add([self = Ref(this), name] {
        if (self) {
            self->IsBind ? self->Bind(name) : self->Login(name);
        }
    });

    const auto rect = item->GetComponent<Engine::RectTransform>();
    rect->SetSizeDelta(ItemSize);
    rect->SetAnchoredPosition({0, -FirstItemDepth - ItemPitch * static_cast<float>(index)});
    m_LoginItems.push_back(item);
}

void LoginGroupView::Select(const std::string& type, bool isBind) {
    if (const auto callback = SelectedLoginCallback) {
        callback(type, isBind);
    }
}

void LoginGroupView::Close() {
    if (!IsBind) {
        return;
    }
    const auto closed = CloseAction;
    Engine::Destroy(GetSceneObject());
    if (closed) {
        closed();
    }
}

} // namespace NYX::OAuth::UI
