/*
 * Draws copies of the targets off screen and shows the result in `Img`. Enabling builds a camera,
 * a canvas that renders through it, the copies below that canvas and a temporary texture, in that
 * order, as each step uses an earlier one. Late updates feed the material, and disabling takes
 * everything down again.
 */
#include "ui/widgets/small/UiParticlePost.h"

#include "base/reflect/Class.h"
#include "platform/engine/Layers.h"
#include "platform/engine/assets/Instantiate.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Texture.h"
#include "platform/ui/canvas/Canvas.h"
#include "platform/ui/canvas/CanvasScaler.h"
#include "platform/ui/canvas/RectTransform.h"
#include "platform/ui/graphics/RawImage.h"

#include <utility>

using Engine::RectTransform;
using Engine::RenderTexture;
using Engine::SceneObject;

namespace {

// The size serves both the texture and the canvas scaler, so the copies are laid out for the size
// at which they are captured.
constexpr int CaptureWidth = 1920;
constexpr int CaptureHeight = 1080;

// It belongs to the component, which may outlive the active scene.
Engine::Ref<SceneObject> CreateCaptureObject(std::string name) {
    const auto object = SceneObject::Create(std::move(name));
    object->KeepAcrossScenes();
    return object;
}

// Takes down the whole object, not just the component. A scene change would not do so, since these
// objects are kept across scenes.
void DestroyObjectOf(const Engine::Component* component) {
    if (component != nullptr) {
        Engine::Destroy(component->GetSceneObject());
    }
}

} // namespace

void UiParticlePost::OnEnable() {
    const auto canvas = GetComponent<Engine::Canvas>();
    // The camera and the canvas then stay null, which OnDisable allows for.
    if (!canvas) {
        return;
    }
    CreateCamera();
    CreateCanvas(canvas->SortingOrder());
    CopyTargets();
    m_Capture = RenderTexture::GetTemporary(CaptureWidth, CaptureHeight, 0, Engine::PixelFormat::RGBA4);
    m_CacheCamera->TargetTexture = m_Capture;
    Show(m_Capture);
}

void UiParticlePost::CreateCamera() {
    const auto object = CreateCaptureObject("cacheCamera");
    object->GetTransform()->SetPosition(GetTransform()->Position());
    m_CacheCamera = object->AddComponent<Engine::Camera>();
    // A mask has one bit for each layer, so this camera draws the UI layer alone.
    m_CacheCamera->CullingMask = 1 << Engine::Layers::UI;
    m_CacheCamera->Orthographic = true;
    m_CacheCamera->Clear = Engine::CameraClear::Color;
    // With zero alpha the texture stays transparent wherever no copy is drawn.
    m_CacheCamera->BackgroundColor = Engine::Color::White().WithAlpha(0);
}

void UiParticlePost::CreateCanvas(int sortingOrder) {
    const auto object = CreateCaptureObject("cacheCanvas");
    object->SetLayer(Engine::Layers::UI);
    m_CacheCanvas = object->AddComponent<Engine::Canvas>();
    m_CacheCanvas->SetSortingOrder(sortingOrder);
    m_CacheCanvas->SetRenderMode(Engine::RenderMode::ScreenSpaceCamera);
    m_CacheCanvas->SetWorldCamera(m_CacheCamera);
    object->AddComponent<Engine::CanvasScaler>()->ReferenceResolution = {CaptureWidth, CaptureHeight};
}

void UiParticlePost::CopyTargets() {
    // The loop walks a copy of the list, so code that runs during instantiation may change
    // DrawTargets without upsetting it.
    for (const auto& target : std::vector(DrawTargets)) {
        // A copy of this component would go on to copy itself without end.
        if (!target || GetTransform()->IsChildOf(target)) {
            continue;
        }
        const auto copy = Engine::Instantiate(target, m_CacheCanvas->GetTransform()).As<RectTransform>();
        if (copy) {
            // The copy has a new parent, so its place is set again from the target. Both are of
            // the same type, so the target's cast needs no check of its own.
            copy->SetAnchoredPosition(target.As<RectTransform>()->AnchoredPosition());
        }
    }
}

// Null clears the texture and also hides the image's object.
void UiParticlePost::Show(RenderTexture* capture) {
    if (Img) {
        Img->SetTexture(capture);
        Img->GetSceneObject()->SetActive(capture != nullptr);
    }
}

void UiParticlePost::OnLateUpdate() {
    // One value above 0 is enough to send all three, zeros included: with the defaults, 0.89, 0
    // and 0 are sent.
    if (!Img || !(StrengthX > 0 || StrengthY > 0 || Alpha > 0)) {
        return;
    }
    if (const auto material = Img->GetMaterial()) {
        material->SetFloat("_IndensityX", StrengthX);
        material->SetFloat("_IndensityY", StrengthY);
        material->SetFloat("_Alpha", Alpha);
    }
}

void UiParticlePost::OnDisable() {
    if (m_CacheCamera) {
        // Destruction waits, and the texture may be lent out again before then.
        m_CacheCamera->SetEnabled(false);
    }
    // The exchange empties the member first, so a later disable does not destroy the same object
    // twice.
    DestroyObjectOf(std::exchange(m_CacheCamera, nullptr));
    // The copies are children of this object and go with it.
    DestroyObjectOf(std::exchange(m_CacheCanvas, nullptr));
    RenderTexture::ReleaseTemporary(std::exchange(m_Capture, nullptr));
    Show(nullptr);
}

void UiParticlePost::RegisterType() {
    Reflect::Class<UiParticlePost>()
        .Base<Engine::Component>()
        .Field("DrawTargets", &UiParticlePost::DrawTargets)
        .Field("StrengthY", &UiParticlePost::StrengthY)
        .Field("StrengthX", &UiParticlePost::StrengthX)
        .Field("Alpha", &UiParticlePost::Alpha)
        .Field("Img", &UiParticlePost::Img)
        .Field("Mat", &UiParticlePost::Mat);
}
