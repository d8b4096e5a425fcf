#include "CityWindow.h"

#include "CityView.h"
#include "base/ErrorText.h"
#include "core/log/D.h"
#include "resources/facade/ResourceMgr.h"

namespace Sample {

CityWindow::CityWindow() = default;
CityWindow::~CityWindow() = default;

void CityWindow::OnLoad() {
    AddListener(KVN::EventTriggerType::Click, "Back", {this, &CityWindow::OnBackClick});
    SetUpdateEnable(true);
    try {
        BuildView();
    } catch (...) {
        // A copy of the city's bundle found damaged is fetched again in the background, and its reads fail until it is
        // back: the city is built then. A fetch that fails tells the player of it on its own.
        if (!KVN::ResourceMgr::RefetchingFor(CityView::AssetPaths())) {
            throw;
        }
        BuildOnceRefetched(std::static_pointer_cast<CityWindow>(shared_from_this())).Forget();
    }
}

void CityWindow::BuildView() {
    m_View = std::make_unique<CityView>();
    KVN::D::Log("[Sample] City: {0} buildings, {1} soldiers", m_View->BuildingCount(), m_View->Units().size());
}

Base::Task<> CityWindow::BuildOnceRefetched(std::shared_ptr<CityWindow> self) {
    std::string failure;
    const bool built = co_await KVN::ResourceMgr::RunOnceRefetched(
        CityView::AssetPaths(),
        [&] {
            if (self->IsDestroyed()) {
                // Closed meanwhile: nothing is to be built.
                return true;
            }
            try {
                self->BuildView();
                return true;
            } catch (...) {
                failure = Base::TextOf(std::current_exception()).Message;
                return false;
            }
        },
        self->WindowCancellationTokenSource().Token());
    if (!built && !failure.empty()) {
        KVN::D::Error("[CityWindow] The city could not be built, {0}", failure);
    }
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
