#pragma once

#include "base/Event.h"
#include "platform/ui/canvas/Canvas.h"

#include <functional>
#include <memory>

namespace Engine {
class RawImage;
class RenderTexture;
} // namespace Engine

namespace KVN::UI {

class UIBase;

/// A still of the main camera that stands in for the map, whose camera it switches off, behind one window.
class UICommonFakeBackground final : public Engine::Component {
public:
    static inline Base::Event<> OnShowUIBackground;
    static inline Base::Event<> OnHideUIBackground;

    /// With `redo` it takes a picture first, unless it is shown already. `onShown` runs before the call returns.
    void Show(std::shared_ptr<UIBase> ui, bool redo = true, const std::function<void()>& onShown = {});
    void Hide();
    /// Hides the image; it still counts as shown.
    void HideBgWithoutCallBack();

    static void RegisterType();

private:
    void OnCreate() override;
    void OnUpdate() override;
    void OnDestroy() override;

    void ApplyRenderMode(Engine::RenderMode mode);

    bool m_IsShow = false;
    Engine::Ref<Engine::RawImage> m_ImageBackground;
    std::weak_ptr<UIBase> m_WatchUI;
    Engine::Ref<Engine::RenderTexture> m_RenderTexture;
    Engine::Ref<Engine::Canvas> m_Canvas;
    Engine::RenderMode m_RenderMode = Engine::RenderMode::ScreenSpaceOverlay;
};

} // namespace KVN::UI
