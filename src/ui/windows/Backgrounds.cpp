// The three components that put a picture of the scene behind a window.
#include "app/states/GameStateUtility.h"
#include "base/Numeric.h"
#include "base/ScopeExit.h"
#include "base/async/RoutineTable.h"
#include "base/reflect/Class.h"
#include "platform/engine/Screen.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Rendering.h"
#include "platform/render/Shader.h"
#include "platform/ui/graphics/Image.h"
#include "platform/ui/graphics/RawImage.h"
#include "ui/helpers/UIHelper.h"
#include "ui/widgets/events/EventTriggerListener.h"
#include "ui/windows/CameraUtils.h"
#include "ui/windows/UIBlur.h"
#include "ui/windows/UICommonBluredBackground.h"
#include "ui/windows/UICommonFakeBackground.h"
#include "ui/windows/WndMgr.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace KVN::UI {

using Engine::Material;
using Engine::Ref;
using Engine::Rendering;
using Engine::RenderTexture;
using Engine::Screen;
using GameState::GameStateUtility;
using UIHelper::TryEnableObj;

namespace {

constexpr float DownSample = 4;
constexpr float MaxCaptureWidth = 1280;
constexpr int SnapshotDepthBits = 24;
constexpr float BackgroundBlurRadius = 2.5f;
constexpr float FrameBlurRadius = 1;
constexpr int BlurRounds = 2;

// The values are passed to Blit as pass numbers, so their order must match the order of the passes
// in the shader.
enum BlurPass : int { BlurOut, BlurBack, Shrink };

/// Made on first use and kept for the run.
Ref<Material> BlurMaterial(Ref<Material>& kept, std::string_view name = {}) {
    // The reference is to the caller's static, which is how each caller gets its own material from
    // the same shader. A name is applied only at creation.
    if (!kept) {
        kept = Material::Create(Engine::Shader::Find("KVN/post_process_stack/ScreenBlur"));
        if (!name.empty()) {
            kept->SetName(std::string(name));
        }
    }
    return kept;
}

/// The shared background and the layouts' own blurs each have a material of their own.
Ref<Material> BackgroundBlurMaterial() {
    static Ref<Material> s_Material;
    return BlurMaterial(s_Material);
}

Ref<Material> FrameBlurMaterial() {
    static Ref<Material> s_Material;
    return BlurMaterial(s_Material, "MatUIBlur");
}

Ref<RenderTexture> BorrowPicture(Engine::Vector2 size, int depthBits = 0,
                                 Engine::PixelFormat format = Engine::PixelFormat::RGBA8) {
    const auto side = [](float pixels) {
        // The saturating cast comes before the clamp because converting a float beyond the range
        // of int is undefined. A side that comes out as 0 becomes 1, and one that is too large
        // becomes MaxSize.
        return std::clamp(Base::SaturatingCast<int>(pixels), 1, RenderTexture::MaxSize);
    };
    return RenderTexture::GetTemporary(side(size.x), side(size.y), depthBits, format);
}

void ReleasePicture(Ref<RenderTexture>& picture, Engine::RawImage* shownOn = nullptr) {
    // The image lets go of the picture first, since a temporary texture may be handed to another
    // borrower once it is returned.
    if (picture && shownOn) {
        shownOn->SetTexture(nullptr);
    }
    // The exchange empties the owner's reference, so calling this again cannot return the same
    // picture twice.
    RenderTexture::ReleaseTemporary(std::exchange(picture, nullptr));
}

/// False without a main camera.
bool RenderMainCameraInto(Ref<RenderTexture> picture) {
    const auto camera = Engine::Camera::Main();
    if (!camera) {
        return false;
    }
    // The capture both installs the new target and remembers the old one, so it must stand before
    // Render. The guard puts the old target back on any way out, and checks the camera again in
    // case it is gone by then.
    const Base::ScopeExit restore([camera, target = std::exchange(camera->TargetTexture, picture)] {
        if (camera) {
            camera->TargetTexture = target;
        }
    });
    camera->Render();
    return true;
}

/// With a source, the picture is first filled from that.
void Blur(Ref<Material> material, Ref<RenderTexture> picture, float radius, Ref<Engine::Texture> source = {}) {
    // A blit cannot read and write the same texture, so each round goes out to this scratch
    // picture and back. The result therefore ends in the caller's picture, whatever the number of
    // rounds.
    const auto scratch = RenderTexture::GetTemporary(picture->Width(), picture->Height());
    // The active target is remembered before the first blit and restored before the scratch
    // picture is given back.
    const Base::ScopeExit finish([scratch, active = RenderTexture::Active()] {
        RenderTexture::SetActive(active);
        RenderTexture::ReleaseTemporary(scratch);
    });
    if (source) {
        Rendering::Blit(source, picture, material, Shrink);
    }
    material->SetVector("_Parameter", {radius, 0, 0, 0});
    for (int round = 0; round < BlurRounds; ++round) {
        Rendering::Blit(picture, scratch, material, BlurOut);
        Rendering::Blit(scratch, picture, material, BlurBack);
    }
}

void CloseTopWindow(Ref<Engine::SceneObject>, Engine::PointerEventData&) {
    if (!GameStateUtility::IsInNewbieFTE()) {
        WndMgr::Pop();
    }
}

// Asks the top window first and then goes through CloseTopWindow, so its own condition applies as
// well. With no window open nothing happens.
void CloseTopWindowIfAllowed(Ref<Engine::SceneObject> object, Engine::PointerEventData& event) {
    if (const WindowPtr top = WndMgr::GetTop(); top && top->CanCloseByBluredBackground()) {
        CloseTopWindow(object, event);
    }
}

} // namespace

void UICommonBluredBackground::RegisterType() {
    Reflect::Class<UICommonBluredBackground>()
        .Base<Engine::Component>()
        .Field("m_ImageBluredBackground", &UICommonBluredBackground::m_ImageBluredBackground)
        .Field("m_ImageMask", &UICommonBluredBackground::m_ImageMask);
}

void UICommonBluredBackground::OnCreate() {
    if (const auto listener = GetComponentInChildren<EventTriggerListener>()) {
        listener->onClick().Add(&CloseTopWindowIfAllowed);
    }
}

// A background destroyed while shown still gives back its hold on the camera; otherwise the map
// camera could stay off with nobody left to release it. The hide event is not raised on this path.
void UICommonBluredBackground::OnDestroy() {
    ReleasePicture(m_RenderTexture);
    if (std::exchange(m_IsShow, false)) {
        CameraUtils::EnableCameraTracked(InstanceId());
    }
}

// A call while already shown takes no new picture and no second hold on the camera, but still
// enables the images and runs onShown.
void UICommonBluredBackground::Show(bool reblur, const std::function<void()>& onShown) {
    const bool appears = !std::exchange(m_IsShow, true);
    if (appears && reblur) {
        // The images are switched off for the capture so that the background does not end up in
        // its own picture. The camera is disabled only further down, after it has rendered.
        EnableImages(false);
        TakePicture();
    }
    EnableImages(true);
    if (appears) {
        CameraUtils::DisableCameraTracked(InstanceId());
        OnShowUIBluredBackground.Raise();
    }
    if (onShown) {
        onShown();
    }
}

void UICommonBluredBackground::TakePicture() {
    const Engine::Vector2 size = Screen::Size() / DownSample;
    // The height is rounded up: a screen 750 pixels high gives 187.5, which becomes 188.
    m_RenderTexture = BorrowPicture({size.x, std::ceil(size.y)});
    if (RenderMainCameraInto(m_RenderTexture)) {
        Blur(BackgroundBlurMaterial(), m_RenderTexture, BackgroundBlurRadius);
    }
    if (m_ImageBluredBackground) {
        m_ImageBluredBackground->SetTexture(m_RenderTexture);
    }
}

// Undoes Show in a fixed order: the images disappear before their picture is returned, and
// listeners hear of it when the camera hold is already released. A second call does nothing, which
// keeps holds and releases paired.
void UICommonBluredBackground::Hide() {
    if (!std::exchange(m_IsShow, false)) {
        return;
    }
    EnableImages(false);
    ReleasePicture(m_RenderTexture, m_ImageBluredBackground);
    CameraUtils::EnableCameraTracked(InstanceId());
    OnHideUIBluredBackground.Raise();
}

void UICommonBluredBackground::EnableImages(bool enabled) {
    TryEnableObj(m_ImageBluredBackground, enabled);
    TryEnableObj(m_ImageMask, enabled);
}

void UIBlur::RegisterType() {
    Reflect::Class<UIBlur>()
        .Base<Engine::Component>()
        .Field("m_DownSample", &UIBlur::m_DownSample)
        .Field("m_TopShowObjs", &UIBlur::m_TopShowObjs);
}

void UIBlur::OnCreate() {
    // This click handler is CloseTopWindow itself, so CanCloseByBluredBackground is not consulted
    // here.
    GetSceneObject()->GetOrAddComponent<EventTriggerListener>()->onClick().Add(&CloseTopWindow);
}

void UIBlur::OnEnable() {
    m_TargetTex = GetComponent<Engine::Image>();
    if (!m_TargetTex) {
        return;
    }
    const Engine::Vector2 screen = Screen::Size();
    // A 1920 by 1080 screen with an m_DownSample of 4 gives a width of 1280 / 4 = 320 and a height
    // of 320 * 1080 / 1920 = 180, which keeps the screen's proportions.
    const float width = std::min(screen.x, MaxCaptureWidth) / m_DownSample;
    m_RenderTexture = BorrowPicture({width, width * screen.y / screen.x});
    // The image and the listed objects are hidden now and the screen is read at the end of the
    // frame, so the picture shows what lies behind them.
    SetCapturing(true);
    m_Effect = StartRoutine(Base::CallAfter(Base::WaitForEndOfFrame{}, [this] { BlurFrame(); }));
}

void UIBlur::BlurFrame() {
    Blur(FrameBlurMaterial(), m_RenderTexture, FrameBlurRadius, Rendering::ScreenTexture());
    if (m_TargetTex) {
        // The copy is made once and reused on later enables. Setting the texture on the image's
        // own material would change every other graphic that shares it.
        if (!m_Material) {
            m_Material = m_TargetTex->GetMaterial()->Copy();
        }
        m_Material->SetMainTexture(m_RenderTexture);
        m_TargetTex->SetMaterial(m_Material);
        m_TargetTex->SetEnabled(true);
    }
    SetCapturing(false);
}

// Acts only on a change of state, so OnDisable may call it whether or not the blur has finished.
// Ending a capture brings back the listed objects but not the image, which BlurFrame enables
// itself once its material is ready.
void UIBlur::SetCapturing(bool capturing) {
    if (std::exchange(m_IsCapturing, capturing) == capturing) {
        return;
    }
    if (capturing) {
        m_TargetTex->SetEnabled(false);
    }
    for (const auto& object : m_TopShowObjs) {
        UIHelper::TryActiveObj(object, !capturing);
    }
}

void UIBlur::OnDisable() {
    // The routine is stopped before the picture is released, because BlurFrame would otherwise
    // write into a picture that has been returned.
    m_Effect.Stop();
    SetCapturing(false);
    ReleasePicture(m_RenderTexture);
}

void UIBlur::OnDestroy() {
    Engine::Destroy(m_Material);
}

void UICommonFakeBackground::RegisterType() {
    Reflect::Class<UICommonFakeBackground>().Base<Engine::Component>().Field(
        "m_ImageBackground", &UICommonFakeBackground::m_ImageBackground);
}

void UICommonFakeBackground::OnCreate() {
    m_Canvas = GetComponent<Engine::Canvas>();
    if (m_Canvas) {
        // The starting mode is remembered so that ApplyRenderMode can tell when the watched window
        // differs from it.
        m_RenderMode = m_Canvas->GetRenderMode();
    }
}

void UICommonFakeBackground::OnDestroy() {
    ReleasePicture(m_RenderTexture);
}

void UICommonFakeBackground::Show(WindowPtr ui, bool redo, const std::function<void()>& onShown) {
    // The watched window is replaced even if the background is already shown, so the background
    // then follows the latest caller.
    m_WatchUI = ui;
    const bool appears = !std::exchange(m_IsShow, true);
    if (appears && redo) {
        HideBgWithoutCallBack();
        // The scene is rendered straight into this picture, hence the depth buffer. RGB565 takes
        // two bytes a pixel and has no alpha.
        m_RenderTexture = BorrowPicture(Screen::Size() / DownSample, SnapshotDepthBits, Engine::PixelFormat::RGB565);
        RenderMainCameraInto(m_RenderTexture);
        if (m_ImageBackground) {
            m_ImageBackground->SetTexture(m_RenderTexture);
        }
    }
    TryEnableObj(m_ImageBackground, true);
    if (appears) {
        // This is the plain switch without an owner, and it must follow the capture, which needs
        // the main camera.
        CameraUtils::SetCameraEnable(false);
        OnShowUIBackground.Raise();
    }
    if (onShown) {
        onShown();
    }
}

void UICommonFakeBackground::Hide() {
    if (!std::exchange(m_IsShow, false)) {
        return;
    }
    // Forgetting the window keeps OnUpdate from enabling the image again after it has been hidden.
    m_WatchUI.reset();
    HideBgWithoutCallBack();
    ReleasePicture(m_RenderTexture, m_ImageBackground);
    CameraUtils::SetCameraEnable(true);
    OnHideUIBackground.Raise();
}

void UICommonFakeBackground::HideBgWithoutCallBack() {
    TryEnableObj(m_ImageBackground, false);
}

// Follows the watched window each frame: the canvas takes over its render mode, and the image is
// visible only while the window's object is active. Once the window is gone or has no canvas, the
// last state stays.
void UICommonFakeBackground::OnUpdate() {
    const WindowPtr watched = m_WatchUI.lock();
    if (!watched || !watched->canvas()) {
        return;
    }
    ApplyRenderMode(watched->canvas()->GetRenderMode());
    TryEnableObj(m_ImageBackground, watched->gameObject() && watched->gameObject()->ActiveSelf());
}

void UICommonFakeBackground::ApplyRenderMode(Engine::RenderMode mode) {
    // The new mode is recorded even without a canvas. An unchanged mode returns here, so the
    // canvas is not set again each frame.
    if (std::exchange(m_RenderMode, mode) == mode || !m_Canvas) {
        return;
    }
    m_Canvas->SetRenderMode(mode);
    if (mode == Engine::RenderMode::ScreenSpaceCamera) {
        m_Canvas->SetWorldCamera(WndMgr::UICamera());
    } else {
        // The lowest possible order puts this canvas beneath those with a higher one, so the
        // background stays behind the window.
        m_Canvas->SetSortingOrder(std::numeric_limits<int32_t>::min());
    }
}

} // namespace KVN::UI
