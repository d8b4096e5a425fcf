#include "CityWindow.h"

#include "CityView.h"

namespace Sample {

CityWindow::CityWindow() = default;
CityWindow::~CityWindow() = default;

void CityWindow::OnLoad() {
    AddListener(KVN::EventTriggerType::Click, "Back", {this, &CityWindow::OnBackClick});
    m_View = std::make_unique<CityView>();
    SetUpdateEnable(true);
}

void CityWindow::OnDestroyed() {
    SetUpdateEnable(false);
    m_View.reset();
}

void CityWindow::Update(float /*deltaTime*/) {
    if (m_View) {
        m_View->Update();
    }
}

void CityWindow::OnBackClick(Engine::Ref<Engine::SceneObject> /*button*/, Engine::PointerEventData& /*event*/) {
    OnReturn();
}

} // namespace Sample
