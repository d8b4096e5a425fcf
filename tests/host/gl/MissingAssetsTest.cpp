#include "support/assets/Assets.h"
#include "support/draw/DrawTest.h"

using ::testing::HasSubstr;
using Testing::IsColor;

namespace {

using MissingAssets = Testing::DrawTest;

TEST_F(MissingAssets, AreLoggedOnceAndTheLayoutDrawsWithoutThem) {
    Testing::InstantiateLayout(R"({
        "components": [{"$type": "RectTransform"}, {"$type": "Canvas"}],
        "children": [
            {"components": [{"$type": "RectTransform", "AnchoredPosition": [-80, 0], "SizeDelta": [40, 40]},
                            {"$type": "Image", "Sprite": "Gone.png", "Color": [0, 1, 0, 1]}]},
            {"components": [{"$type": "RectTransform", "AnchoredPosition": [80, 0], "SizeDelta": [100, 100]},
                            {"$type": "Text", "Font": "Gone.ttf", "Text": "HH", "FontSize": 40, "Color": [1, 0, 0, 1]}]}
        ]})");
    Step(3);

    EXPECT_THAT(Errors(), ::testing::ElementsAre(HasSubstr("Sprite 'Gone.png' is missing"),
                                                 HasSubstr("Font 'Gone.ttf' is missing")));
    EXPECT_THAT(PixelAt(80, 120), IsColor(0, 255, 0));
    EXPECT_GT(CountPixels({190, 70, 100, 100}, IsColor(255, 0, 0)), 100);
}

} // namespace
