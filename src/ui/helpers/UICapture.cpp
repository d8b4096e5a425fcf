/*
 * Copies part of the screen into a texture, to show it in an image or save it as a JPEG, and
 * separately switches a nested canvas's sorting override on and off again. Both captures go
 * through CaptureFrame, which keeps one texture per component and reuses it, so a new capture
 * replaces the pixels of the last.
 */
#include "ui/helpers/UICapture.h"

#include "base/Immortal.h"
#include "base/Numeric.h"
#include "base/io/File.h"
#include "base/reflect/Class.h"
#include "platform/engine/Application.h"
#include "platform/engine/Screen.h"
#include "platform/render/Texture.h"
#include "platform/ui/canvas/Canvas.h"
#include "ui/widgets/image/KVNRawImage.h"

namespace KVN::UI {

using Engine::Vector2;

// One handle is shared by all captures; callers get a reference and can replace it.
Engine::RoutineHandle& UICapture::CurCoroutine() {
    static Base::Immortal<Engine::RoutineHandle> s_Routine;
    return *s_Routine;
}

void UICapture::CaptureScreen(Engine::Rect rect) {
    // The frame is captured even when there is no image to show it.
    if (const auto image = GetComponent<KVNRawImage>(); CaptureFrame(rect) && image) {
        image->SetTexture(m_Texture2D);
    }
}

Base::Bytes UICapture::CaptureScreenUI(Engine::Rect rect, std::string& fileName) {
    // Cleared first, so a failed capture leaves no file name behind.
    fileName.clear();
    const Vector2 screen = Engine::Screen::Size();
    // X and Y act as margins on both sides, and the rectangle's own size is ignored. On a 1920 by
    // 1080 screen, margins of 100 and 50 capture 1720 by 980.
    if (!CaptureFrame({rect.X, rect.Y, screen.x - 2 * rect.X, screen.y - 2 * rect.Y})) {
        return {};
    }
    Base::Bytes encoded = m_Texture2D->EncodeJpeg();
    fileName = Engine::Application::DataPath() + "/ScreenShot.jpg";
    Base::File::WriteAtomic(fileName, encoded);
    return encoded;
}

bool UICapture::CaptureFrame(Engine::Rect rect) {
    const Vector2 corner(rect.X, rect.Y);
    const Vector2 from = glm::max(corner, Vector2(0));
    // What was clipped at the left or bottom is taken off the size: a rectangle at x = -10 with
    // width 100 keeps 90 from x = 0.
    const Vector2 size = glm::floor(glm::min(rect.Size() - (from - corner), Engine::Screen::Size() - from));
    // Written as a negation so that NaN sizes are refused too.
    if (!(size.x >= 1 && size.y >= 1)) {
        return false;
    }
    const int width = Base::SaturatingCast<int>(size.x);
    const int height = Base::SaturatingCast<int>(size.y);
    if (!m_Texture2D) {
        m_Texture2D = Engine::Texture::Create(width, height, Engine::PixelFormat::RGB565);
    } else if (m_Texture2D->Width() != width || m_Texture2D->Height() != height) {
        m_Texture2D->Resize(width, height);
    }
    m_Texture2D->ReadPixels({from.x, from.y, size.x, size.y});
    return true;
}

void UICapture::OnDestroy() {
    Engine::Destroy(m_Texture2D);
}

void UICapture::RegisterType() {
    Reflect::Class<UICapture>().Base<Engine::Component>();
}

void UIFixOldPrefabNestedCanvas::OnEnable() {
    m_NeedUpdate = true;
    SetOverrideSorting(true);
}

void UIFixOldPrefabNestedCanvas::OnUpdate() {
    // The exchange clears the flag, so the override is switched off once per enabling, on the
    // first update after it.
    if (std::exchange(m_NeedUpdate, false)) {
        SetOverrideSorting(false);
    }
}

void UIFixOldPrefabNestedCanvas::SetOverrideSorting(bool enable) {
    if (const auto canvas = GetComponent<Engine::Canvas>()) {
        canvas->SetOverrideSorting(enable);
    }
}

void UIFixOldPrefabNestedCanvas::RegisterType() {
    Reflect::Class<UIFixOldPrefabNestedCanvas>().Base<Engine::Component>();
}

} // namespace KVN::UI
