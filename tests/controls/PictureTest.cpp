#include "platform/ui/controls/InputField.h"
#include "support/assets/Assets.h"
#include "support/draw/DrawTest.h"
#include "support/ui/UITest.h"

namespace {

using namespace Engine;
using Testing::IsColor;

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
    const Rect caret{89, 100, 4, 40};
    Click(field);
    Type("你好");
    EXPECT_GT(CountPixels(caret, IsColor(0, 0, 0)), 30);
    StepFor(0.6);
    EXPECT_LT(CountPixels(caret, IsColor(0, 0, 0)), 5);

    Type(" world");
    field->SetSelection(1, 5);
    Step();
    EXPECT_GT(CountPixels({60, 100, 30, 40}, IsColor(255, 128, 128)), 600);
    EXPECT_EQ(CountPixels({30, 100, 29, 40}, IsColor(255, 128, 128)), 0);
    SavePicture("field");
}

} // namespace
