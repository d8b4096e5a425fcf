#include "CityWindow.h"

#include "CityView.h"
#include "base/ErrorText.h"
#include "core/log/D.h"
#include "resources/bundles/Bundle.h"

#include <optional>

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
        std::optional<std::string> bundle = CityView::RefetchingBundle();
        if (!bundle) {
            throw;
        }
        BuildOnceRefetched(std::static_pointer_cast<CityWindow>(shared_from_this()), std::move(*bundle)).Forget();
    }
}

void CityWindow::BuildView() {
    m_View = std::make_unique<CityView>();
    KVN::D::Log("[Sample] City: {0} buildings, {1} soldiers", m_View->BuildingCount(), m_View->Units().size());
}

Base::Task<> CityWindow::BuildOnceRefetched(std::shared_ptr<CityWindow> self, std::string bundle) {
    const Base::CancellationToken cancel = self->WindowCancellationTokenSource().Token();
    for (std::optional<std::string> waiting = std::move(bundle); waiting;) {
        co_await KVN::ResourceManagement::Bundle::Refetched(*waiting, cancel);
        if (self->IsDestroyed()) {
            co_return;
        }
        try {
            self->BuildView();
            co_return;
        } catch (...) {
            if (!(waiting = CityView::RefetchingBundle())) {
                KVN::D::Error("[CityWindow] The city could not be built, {0}",
                              Base::TextOf(std::current_exception()).Message);
            }
        }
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
