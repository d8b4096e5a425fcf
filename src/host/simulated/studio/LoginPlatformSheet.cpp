#include "host/simulated/studio/LoginPlatformSheet.h"

#include "base/async/Threads.h"
#include "base/codec/Json.h"
#include "base/text/Strings.h"
#include "host/simulated/studio/GlobalChannel.h"
#include "platform/engine/SceneObject.h"
#include "platform/ui/canvas/Canvas.h"
#include "platform/ui/canvas/CanvasScaler.h"
#include "platform/ui/canvas/RectTransform.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/graphics/Image.h"
#include "platform/ui/input/GraphicRaycaster.h"
#include "platform/ui/text/Text.h"

#include <algorithm>
#include <atomic>

namespace Simulated {
namespace {

using namespace Engine;

constexpr int SheetChosen = 2000;
constexpr int SheetClosed = 2003;

std::atomic<bool> s_Draw = false;
/// Main thread only.
Ref<SceneObject> s_Shown;

Ref<RectTransform> Box(std::string name, Transform* parent, Vector2 position, Vector2 size, Color color) {
    const auto rect = RectTransform::Create(std::move(name), parent);
    rect->SetAnchoredPosition(position);
    rect->SetSizeDelta(size);
    rect->GetSceneObject()->AddComponent<Image>()->SetColor(color);
    return rect;
}

void Label(Transform* parent, std::string text, int size, Color color) {
    const auto rect = RectTransform::Create("Text", parent);
    rect->SetAnchors({0, 0}, {1, 1});
    rect->SetSizeDelta({0, 0});
    const auto label = rect->GetSceneObject()->AddComponent<Text>();
    label->SetText(std::move(text));
    label->SetFontSize(size);
    label->SetAlignment(TextAnchor::MiddleCenter);
    label->SetColor(color);
}

void Answer(int code, std::string data) {
    // The player's touch reaches the channel off the main thread, as on the device.
    Base::ThreadPool::Post([code, data = std::move(data)] { (void)AnswerLoginPlatformSheet(code, data); });
}

void Hide() {
    if (s_Shown) {
        Destroy(s_Shown.Get());
        s_Shown = nullptr;
    }
}

void Show(const std::string& options) {
    Hide();
    std::vector<std::string> bound;
    // A sheet with unreadable options shows no marks.
    const Base::Value parsed = Base::Json::TryParse(options).value_or(Base::Value());
    if (const Base::Value* list = parsed.IsMap() ? parsed.AsMap().Find("bindPlatform") : nullptr;
        list && list->IsList()) {
        for (const Base::Value& entry : list->AsList()) {
            bound.push_back(entry.IsText() ? entry.AsText() : std::string());
        }
    }
    const std::vector<std::string> platforms =
        Base::Split(GlobalCustomParam("support_platform"), ',', Base::SplitOptions::RemoveEmpty);

    s_Shown = SceneObject::Create("GlobalLoginSheet");
    s_Shown->AddComponent<RectTransform>();
    s_Shown->AddComponent<Canvas>()->SetSortingOrder(30000);
    const auto scaler = s_Shown->AddComponent<CanvasScaler>();
    scaler->Mode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler->ReferenceResolution = {1280, 720};
    scaler->ScreenMatch = CanvasScaler::ScreenMatchMode::Expand;
    s_Shown->AddComponent<GraphicRaycaster>();
    Transform* root = s_Shown->GetTransform().Get();
    const auto shade = Box("Shade", root, {0, 0}, {0, 0}, {0, 0, 0, 0.6f});
    shade->SetAnchors({0, 0}, {1, 1});

    const float height = 150 + 84 * static_cast<float>(platforms.size());
    const auto sheet = Box("Sheet", root, {0, -360 + height / 2}, {1280, height}, {0.96f, 0.96f, 0.97f, 1});
    const auto title = RectTransform::Create("Title", sheet.Get());
    title->SetAnchors({0, 1}, {1, 1});
    title->SetAnchoredPosition({0, -40});
    title->SetSizeDelta({0, 60});
    Label(title.Get(), "Choose how to log in", 30, {0.15f, 0.16f, 0.2f, 1});
    const auto close = Box("Close", sheet.Get(), {580, height / 2 - 40}, {52, 52}, {0.8f, 0.82f, 0.86f, 1});
    Label(close.Get(), "X", 26, {0.2f, 0.2f, 0.25f, 1});
    close->GetSceneObject()->AddComponent<Button>()->Clicked.Add([] { Answer(SheetClosed, ""); });

    for (size_t i = 0; i < platforms.size(); ++i) {
        const std::string& name = platforms[i];
        const float y = height / 2 - 120 - 84 * static_cast<float>(i);
        const auto button = Box(name, sheet.Get(), {0, y}, {520, 68}, {0.2f, 0.45f, 0.85f, 1});
        Label(button.Get(), name, 28, {1, 1, 1, 1});
        button->GetSceneObject()->AddComponent<Button>()->Clicked.Add(
            [name] { Answer(SheetChosen, Base::Json::Write(Base::ValueMap{{"platform", name}})); });
        if (std::ranges::find(bound, name) != bound.end()) {
            const auto mark = Box("Bound", button.Get(), {200, 0}, {96, 36}, {0.2f, 0.62f, 0.36f, 1});
            Label(mark.Get(), "Bound", 20, {1, 1, 1, 1});
        }
    }
}

} // namespace

void DrawLoginPlatformSheets(bool draw) {
    s_Draw = draw;
    OnLoginPlatformSheetChange([](const std::optional<std::string>& options) {
        if (s_Draw) {
            Base::MainThread::Post([options] { options ? Show(*options) : Hide(); });
        }
    });
}

} // namespace Simulated
