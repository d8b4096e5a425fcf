#include "platform/render/Camera.h"
#include "platform/render/Sprite.h"
#include "platform/ui/canvas/Canvas.h"
#include "platform/ui/graphics/Image.h"
#include "platform/ui/graphics/Masks.h"
#include "support/assets/Assets.h"
#include "support/draw/DrawTest.h"

namespace {

using namespace Engine;
using namespace testing;
using Testing::IsColor;

struct CanvasPicture : Testing::DrawTest {
    Engine::Ref<Canvas> Root = Spawn<Canvas>();

    Engine::Ref<Image> AddImage(const Component* parent, Vector2 size, Color color, Vector2 position = {0, 0}) {
        const auto image = SceneObject::Create("Image", parent->GetTransform())->AddComponent<Image>();
        image->GetRectTransform()->SetSizeDelta(size);
        image->GetRectTransform()->SetAnchoredPosition(position);
        image->SetColor(color);
        return image;
    }

    void TearDown() override { EXPECT_THAT(Errors(), IsEmpty()); }
};

TEST_F(CanvasPicture, AHandWrittenLayoutShowsASlicedPanelWithWrappedTextInThreeScripts) {
    const auto panel = Testing::InstantiateLayout(R"({"components": [
        {"$type": "RectTransform", "AnchorMin": [0, 1], "AnchorMax": [1, 1], "Pivot": [0.5, 1], "SizeDelta": [-20, 0]},
        {"$type": "Image", "Type": "Sliced"},
        {"$type": "VerticalLayoutGroup", "Padding": {"Left": 10, "Right": 10, "Top": 10, "Bottom": 10}},
        {"$type": "ContentSizeFitter", "VerticalFit": "PreferredSize"}],
      "children": [
        {"name": "Latin", "components": [{"$type": "Text", "FontSize": 18,
          "Text": "The <b>quick</b> <i>brown</i> fox <size=26>jumps</size> over the <color=#00ff00>lazy dog</color>."}]},
        {"name": "Chinese", "components": [{"$type": "Text", "FontSize": 20, "Color": [1, 1, 0, 1],
          "Text": "正在下载游戏资源，请稍候。完成后将自动进入游戏。"}]},
        {"name": "Arabic", "components": [{"$type": "Text", "FontSize": 24, "Alignment": "UpperRight",
          "Text": "\uFE8E\uFE92\uFEA3\uFEAE\uFEE3"}, {"$type": "Outline", "EffectColor": [1, 0, 1, 1]}]}]})",
                                                  Root->GetTransform());
    const auto frame = Texture::Create(12, 12);
    for (int i = 0; i < 12 * 12; ++i) {
        const bool isBorder = std::min(i % 12, i / 12) < 3 || std::max(i % 12, i / 12) >= 9;
        frame->SetPixel(i % 12, i / 12, isBorder ? Color32{255, 0, 0} : Color32{0, 0, 80});
    }
    panel->GetComponent<Image>()->SetSprite(Sprite::Create(frame, {0, 0, 12, 12}, {0.5f, 0.5f}, 100, {4, 4, 4, 4}));
    Step();
    SavePicture("canvas-text");

    EXPECT_THAT(PixelAt(11, 200), IsColor(255, 0, 0));
    EXPECT_THAT(PixelAt(16, 200), IsColor(0, 0, 80));
    const auto areaOf = [&](std::string_view name) {
        const auto corners = panel->GetTransform()->Find(name).Cast<RectTransform>()->WorldCorners();
        return Rect::FromMinMax(corners[0], corners[2]);
    };
    EXPECT_GT(CountPixels(areaOf("Latin"), IsColor(0, 255, 0, 60)), 40);
    const Rect chinese = areaOf("Chinese");
    ASSERT_EQ(chinese.Height, 54);
    EXPECT_GT(CountPixels({chinese.X, chinese.Y, 200, 27}, IsColor(255, 255, 0, 60)), 200);
    const Rect arabic = areaOf("Arabic");
    EXPECT_EQ(CountPixels({arabic.X, arabic.Y, 200, arabic.Height}, IsColor(255, 255, 255, 60)), 0);
    EXPECT_GT(CountPixels(arabic, IsColor(255, 255, 255, 60)), 40);
}

TEST_F(CanvasPicture, MasksNestAndEndWithTheirChildrenInTheOverlayAndBeforeACamera) {
    AddImage(Root, {320, 240}, Color::Black());
    const auto clip = AddImage(Root, {200, 100}, Color::Gray());
    clip->GetSceneObject()->AddComponent<RectMask>();
    const auto diamond = AddImage(clip, {120, 120}, Color::Blue());
    diamond->GetTransform()->SetLocalEulerAngles({0, 0, 45});
    diamond->GetSceneObject()->AddComponent<Mask>();
    const auto upperHalf = AddImage(diamond, {300, 300}, Color::White());
    upperHalf->GetTransform()->SetLocalEulerAngles({0, 0, -45});
    upperHalf->SetType(ImageType::Filled);
    upperHalf->SetFillOrigin(3);
    upperHalf->SetFillAmount(0.5f);
    upperHalf->GetSceneObject()->AddComponent<Mask>()->ShowMaskGraphic = false;
    AddImage(upperHalf, {400, 400}, Color::Red());
    AddImage(diamond, {20, 20}, Color::Green());
    Testing::InstantiateLayout(R"({"components": [{"$type": "Image"}, {"$type": "CanvasGroup", "Alpha": 0.5}],
                                   "position": [150, 110, 0]})",
                               Root->GetTransform());

    for (const RenderMode mode : {RenderMode::ScreenSpaceOverlay, RenderMode::ScreenSpaceCamera}) {
        Root->SetRenderMode(mode);
        Root->SetWorldCamera(Spawn<Camera>());
        Step();
        SavePicture("canvas-masks");
        EXPECT_THAT(PixelAt(160, 150), IsColor(255, 0, 0));
        EXPECT_THAT(PixelAt(160, 90), IsColor(0, 0, 255));
        EXPECT_THAT(PixelAt(160, 124), IsColor(0, 255, 0));
        EXPECT_THAT(PixelAt(230, 160), IsColor(128, 128, 128));
        EXPECT_THAT(PixelAt(160, 180), IsColor(0, 0, 0));
        EXPECT_THAT(PixelAt(300, 220), IsColor(128, 128, 128));
    }
}

} // namespace
