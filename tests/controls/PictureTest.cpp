/*
 * Draws controls for real and checks the pixels, where the other tests read state. One test types
 * into a field and looks for the caret and the selection colour. The other packs a frame picture,
 * its import settings and a layout into a bundle, loads the layout from it and checks the panel,
 * the text and the scroll view. Rectangles and points are in screen pixels with y going up.
 * Pictures are saved on the way, mostly before the checks that depend on them.
 */
#include "platform/ui/controls/InputField.h"
#include "platform/ui/text/Text.h"
#include "support/assets/Assets.h"
#include "support/draw/DrawTest.h"
#include "support/ui/UITest.h"

namespace {

using namespace Engine;
using Testing::IsColor;

// Joins the drawing fixture, which reads pixels, with the gestures, so a test can click and type
// and then look at the result.
class ControlPictures : public Testing::DrawTest, public Testing::Gestures {};

TEST_F(ControlPictures, AFieldShowsABlinkingCaretAndItsSelection) {
    const auto field = Testing::InstantiateLayout(R"({
      "components": [{"$type": "Canvas"}, {"$type": "GraphicRaycaster"}, {"$type": "EventSystem"}],
      "children": [{
        "components": [{"$type": "RectTransform", "SizeDelta": [280, 60]}, {"$type": "Image"},
                       {"$type": "InputField", "TextComponent": "./Text", "SelectionColor": [1, 0, 0, 0.5]}],
        "children": [{"name": "Text", "components": [{"$type": "RectTransform", "SizeDelta": [260, 60]},
            {"$type": "Text", "FontSize": 30, "Color": [0, 0, 0, 1], "Alignment": "MiddleLeft"}]}]}]})")
                           ->GetComponentInChildren<InputField>();
    // The text begins at x 30 and two glyphs of 30 end at 90, so the caret is expected in this
    // narrow strip from 89 to 93.
    const Rect caret{89, 100, 4, 40};
    Click(field);
    Type("你好");
    EXPECT_GT(CountPixels(caret, IsColor(0, 0, 0)), 30);
    // Long enough for the caret to be in its hidden phase. Few black pixels may then be left,
    // which also shows that the strip holds no glyph ink to speak of.
    StepFor(0.6);
    EXPECT_LT(CountPixels(caret, IsColor(0, 0, 0)), 5);

    Type(" world");
    field->SetSelection(1, 5);
    Step();
    // Half transparent red over the white field gives 255, 128, 128. The strip has 30 * 40 = 1200
    // pixels, and more than half must have that colour, as the ink of the second glyph takes some.
    EXPECT_GT(CountPixels({60, 100, 30, 40}, IsColor(255, 128, 128)), 600);
    // The first glyph is not selected. The strip is 29 wide and stops at 59, short of the edge at
    // 60 where the selection begins.
    EXPECT_EQ(CountPixels({30, 100, 29, 40}, IsColor(255, 128, 128)), 0);
    SavePicture("field");
}

// A frame of 12 by 12 pixels: a red border 4 wide round a dark blue middle.
std::string FramePng() {
    const auto frame = Texture::Create(12, 12);
    for (int i = 0; i < 12 * 12; ++i) {
        // i % 12 is the column and i / 12 the row. The smaller of them finds the left and lower
        // edges, the larger the other two: i = 50 is column 2, row 4, so border, while i = 52 is
        // column 4, row 4, so middle.
        const bool isBorder = std::min(i % 12, i / 12) < 4 || std::max(i % 12, i / 12) >= 8;
        frame->SetPixel(i % 12, i / 12, isBorder ? Color32{255, 0, 0} : Color32{0, 0, 80});
    }
    return std::string(Base::AsText(frame->EncodePng()));
}

// On a screen of 480 by 320: the panel covers x 20 to 240 and y 20 to 300, the view x 260 to 460 and y 60 to 260.
constexpr const char* Showcase = R"({"components": [{"$type": "Canvas"}, {"$type": "GraphicRaycaster"},
                                                    {"$type": "EventSystem"}],
  "children": [
    {"name": "Panel", "components": [
       {"$type": "RectTransform", "AnchoredPosition": [-110, 0], "SizeDelta": [220, 280]},
       {"$type": "Image", "Sprite": "Art/Frame.png#Frame", "Type": "Sliced"}],
     "children": [
       {"name": "Latin", "components": [
          {"$type": "RectTransform", "AnchorMin": [0, 1], "AnchorMax": [1, 1], "Pivot": [0.5, 1],
           "AnchoredPosition": [0, -10], "SizeDelta": [-20, 110]},
          {"$type": "Text", "FontSize": 20, "Text": "The quick brown fox jumps over the lazy dog, twice."}]},
       {"name": "Chinese", "components": [
          {"$type": "RectTransform", "AnchorMin": [0, 1], "AnchorMax": [1, 1], "Pivot": [0.5, 1],
           "AnchoredPosition": [0, -140], "SizeDelta": [-20, 110]},
          {"$type": "Text", "FontSize": 20, "Color": [1, 1, 0, 1], "Text": "正在下载游戏资源，请稍候。完成后将自动进入游戏。"}]}]},
    {"name": "View", "components": [
       {"$type": "RectTransform", "AnchoredPosition": [120, 0], "SizeDelta": [200, 200]},
       {"$type": "ScrollView", "Content": "./Viewport/Content", "Viewport": "./Viewport", "Horizontal": false}],
     "children": [
       {"name": "Viewport", "components": [
          {"$type": "RectTransform", "AnchorMin": [0, 0], "AnchorMax": [1, 1], "SizeDelta": [0, 0]},
          {"$type": "Image", "Color": [0.5, 0.5, 0.5, 1]}, {"$type": "RectMask"}],
        "children": [
          {"name": "Content", "components": [
             {"$type": "RectTransform", "AnchorMin": [0, 1], "AnchorMax": [1, 1], "Pivot": [0.5, 1],
              "SizeDelta": [0, 600]}],
           "children": [
             {"components": [{"$type": "RectTransform", "AnchorMin": [0, 1], "AnchorMax": [1, 1],
                              "Pivot": [0.5, 1], "SizeDelta": [-20, 190]},
                             {"$type": "Image", "Color": [0, 1, 0, 1]}]},
             {"components": [{"$type": "RectTransform", "AnchorMin": [0, 1], "AnchorMax": [1, 1],
                              "Pivot": [0.5, 1], "AnchoredPosition": [0, -200], "SizeDelta": [-20, 190]},
                             {"$type": "Image", "Color": [0, 0, 1, 1]}]},
             {"components": [{"$type": "RectTransform", "AnchorMin": [0, 1], "AnchorMax": [1, 1],
                              "Pivot": [0.5, 1], "AnchoredPosition": [0, -400], "SizeDelta": [-20, 190]},
                             {"$type": "Image", "Color": [1, 0, 1, 1]}]}]}]}]}]})";

TEST_F(ControlPictures, ALayoutFromABundleShowsASlicedPanelWrappedTextAndAMaskedScrollView) {
    SetScreenSize(480, 320);
    // The import settings lie beside the picture under its name plus ".import". The border of 4 is
    // what lets the panel be sliced, and the point filter keeps the two colours from mixing at
    // their edge.
    const auto bundle = Testing::LoadBundle({{"Art/Frame.png", FramePng()},
                                             {"Art/Frame.png.import", R"({"Filter": "Point", "Border": [4, 4, 4, 4]})"},
                                             {"UI/Showcase.prefab", Showcase}});
    const auto layout = Instantiate(bundle->LoadAsset<SceneObject>("UI/Showcase.prefab"));
    Step();
    SavePicture("showcase");
    // Stops here on any error, since the checks below follow objects in the layout that a failed
    // load would not have made.
    ASSERT_THAT(Errors(), testing::IsEmpty());

    // The border keeps its 4 pixels on a panel 220 wide; stretched, it would be 73.
    EXPECT_THAT(PixelAt(22, 160), IsColor(255, 0, 0));
    // The panel starts at x 20, so its border ends at 24: 22 is red and 26 is already blue. At the
    // top it runs from 296 to 300, which puts 297 in the border and 293 below it.
    EXPECT_THAT(PixelAt(26, 160), IsColor(0, 0, 80));
    EXPECT_THAT(PixelAt(130, 297), IsColor(255, 0, 0));
    EXPECT_THAT(PixelAt(130, 293), IsColor(0, 0, 80));

    // Both texts wrap onto three lines, and each line shows its colour.
    for (const auto& [name, color] :
         {std::pair{"Panel/Latin", Color32{255, 255, 255}}, {"Panel/Chinese", {255, 255, 0}}}) {
        const auto text = layout->GetTransform()->Find(name)->GetSceneObject()->GetComponent<Text>();
        const auto lines = text->CachedTextGenerator().Lines();
        // The texts are 200 wide, so ten Chinese glyphs of 20 fit on a line and 24 of them need
        // three. The loop below relies on there being lines at all, or it would check nothing.
        ASSERT_EQ(lines.size(), 3u) << name;
        const auto corners = text->GetRectTransform()->WorldCorners();
        for (const LineInfo& line : lines) {
            // Corner 0 gives the left edge and corner 1 the top. TopY is added to the top, and as
            // a Rect starts at its lower edge, the line's height comes off again.
            const Rect band{corners[0].x, corners[1].y + line.TopY - line.Height, 200, line.Height};
            // The tolerance of 60 lets in the softened edges of the glyphs, which are a blend with
            // the dark panel.
            EXPECT_GT(CountPixels(band, IsColor(color.R, color.G, color.B, 60)), 40) << name << " " << line.TopY;
        }
    }

    // The content reaches past the view, but the mask keeps it in; a fling takes it to its end.
    EXPECT_THAT(PixelAt(360, 250), IsColor(0, 255, 0));
    // The green block is 190 high and hangs from the view's top at 260, so it reaches down to 70.
    EXPECT_THAT(PixelAt(360, 75), IsColor(0, 255, 0));
    // The second block begins at 60 and goes on below the view. Without the mask this pixel would
    // be blue.
    EXPECT_THAT(PixelAt(360, 55), IsColor(0, 0, 0));

    // The content can scroll by 600 - 200 = 400, and the finger moves it by 150 at most, so the
    // glide has to do the rest. The wait lets it reach the end and settle.
    Fling({360, 100}, {0, 150});
    StepFor(1.5);
    SavePicture("showcase-scrolled");
    // Scrolled by 400, the third block has its top exactly at the view's top, so magenta is where
    // green was.
    EXPECT_THAT(PixelAt(360, 250), IsColor(255, 0, 255));
    // The blue block now covers y 270 to 460, so this point above the view stays black thanks to
    // the mask alone.
    EXPECT_THAT(PixelAt(360, 280), IsColor(0, 0, 0));
}

} // namespace
