#pragma once

#include "devtools/remote/EvaluationService.h"
#include "ui/windows/UIBase.h"

#include <cstdint>
#include <string>

namespace Sample {

/// Whether this is a debug run: a debug link that the build allows, or the studio's network answering. Only then does
/// the boot start the developer tools, and only then does the home window offer this one.
[[nodiscard]] bool IsDebugRun();

/// What a tester needs on the device in a debug run: whether the evaluation service listens and on which port, so that
/// `kvn-eval` can be pointed at it, the last expressions it evaluated with their answers, and a way into the developer
/// menu. It follows the service as it changes, and holds nothing of its own. What it says of the service is also
/// logged as "[Sample] Dev: ", so that a log shows where the tools stood, and "[Sample] Dev: shown" once a frame with
/// the window in it has been drawn.
class DevWindow : public KVN::UI::UIBase {
public:
    /// Every evaluation that the service keeps, the newest at the bottom.
    static constexpr int Lines = static_cast<int>(Vexar::EvaluationService::RecentCount);

    [[nodiscard]] KVN::UI::EPopPanelType PopPanelType() const override { return KVN::UI::EPopPanelType::FullScreen; }
    void Refresh() override;

protected:
    [[nodiscard]] std::string assetPath() const override { return "Dev"; }
    [[nodiscard]] bool SyncLoad() const override { return true; }
    void OnLoad() override;
    void OnDestroyed() override;
    void Update(float deltaTime) override;

private:
    void OnMenuClick(Engine::Ref<Engine::SceneObject> button, Engine::PointerEventData&);
    void OnBackClick(Engine::Ref<Engine::SceneObject> button, Engine::PointerEventData&);
    /// At the end of each frame until one has been drawn with the window in it.
    void OnEndOfFrame();

    std::string m_ShownService;
    /// The number of the newest evaluation shown; 0 for none.
    uint64_t m_ShownNumber = 0;
};

} // namespace Sample
