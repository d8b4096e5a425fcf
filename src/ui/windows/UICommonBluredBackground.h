#pragma once

#include "base/Event.h"
#include "platform/engine/Component.h"

#include <functional>

namespace Engine {
class Image;
class RawImage;
class RenderTexture;
} // namespace Engine

namespace KVN::UI {

/// A blurred still of the main camera, shared by the windows that want one. It holds the map camera off while it is
/// shown, and a click on it closes the top window if that allows it.
class UICommonBluredBackground final : public Engine::Component {
public:
    static inline Base::Event<> OnShowUIBluredBackground;
    static inline Base::Event<> OnHideUIBluredBackground;

    /// With `reblur` it takes a picture first, unless it is shown already. `onShown` runs before the call returns.
    void Show(bool reblur, const std::function<void()>& onShown = {});
    /// Frees the picture.
    void Hide();
    /// Hides the images; it still counts as shown.
    void HideBgWithoutCallBack() { EnableImages(false); }
    [[nodiscard]] bool IsShow() const noexcept { return m_IsShow; }

    static void RegisterType();

private:
    void OnCreate() override;
    void OnDestroy() override;

    void TakePicture();
    void EnableImages(bool enabled);

    bool m_IsShow = false;
    Engine::Ref<Engine::RawImage> m_ImageBluredBackground;
    Engine::Ref<Engine::Image> m_ImageMask;
    Engine::Ref<Engine::RenderTexture> m_RenderTexture;
};

} // namespace KVN::UI
