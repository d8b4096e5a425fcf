#pragma once

#include "base/async/Task.h"
#include "ui/windows/UIBase.h"

#include <memory>
#include <string>

namespace Sample {

class CityView;

/// The player's city behind a thin frame with a way back: the view lives while the window does.
class CityWindow : public KVN::UI::UIBase {
public:
    CityWindow();
    ~CityWindow() override;
    [[nodiscard]] KVN::UI::EPopPanelType PopPanelType() const override { return KVN::UI::EPopPanelType::FullScreen; }
    [[nodiscard]] CityView* View() const noexcept { return m_View.get(); }

protected:
    [[nodiscard]] std::string assetPath() const override { return "City"; }
    [[nodiscard]] bool SyncLoad() const override { return true; }
    void OnLoad() override;
    void OnDestroyed() override;
    void Update(float deltaTime) override;

private:
    /// Waits for the bundles that the city reads to be fetched again, then builds the city.
    static Base::Task<> BuildOnceRefetched(std::shared_ptr<CityWindow> self);
    void BuildView();
    void OnBackClick(Engine::Ref<Engine::SceneObject> button, Engine::PointerEventData&);

    std::unique_ptr<CityView> m_View;
};

} // namespace Sample
