/*
 * Draws widgets from their layouts and checks them by pixel. The first test stacks three
 * carousels, one for each drag mode, and compares the brightness of items near and far from the
 * middle. The second has a post effect render a skewed image into a texture and reads that texture
 * instead of the screen.
 */
#include "../../ui/widgets/Layouts.h"
#include "platform/ui/canvas/Canvas.h"
#include "platform/ui/canvas/RectTransform.h"
#include "platform/ui/graphics/RawImage.h"
#include "platform/ui/text/Text.h"
#include "support/assets/Assets.h"
#include "support/draw/DrawTest.h"
#include "ui/RegisterTypes.h"
#include "ui/widgets/carousel/ScrollViewPro.h"
#include "ui/widgets/small/UiParticlePost.h"

namespace {

using namespace Engine;
using KVN::UI::ScrollViewPro;
using Testing::IsColor;

class CarouselPicture : public Testing::DrawTest {
protected:
    // Layouts name their components by text, so the types must be registered before Place is
    // called.
    CarouselPicture() : DrawTest(700, 540) { KVN::UI::RegisterTypes(); }

    Ref<SceneObject> Place(const char* layout, float y) {
        const auto object = Testing::InstantiateLayout(layout, m_Canvas->GetTransform());
        object->GetComponent<RectTransform>()->SetAnchoredPosition({0, y});
        return object;
    }

    Ref<Canvas> m_Canvas = Spawn<Canvas>();
};

TEST_F(CarouselPicture, OnlyTheScaledModesDarkenTheirFarItems) {
    using enum ScrollViewPro::DragCycleGroupType;
    // The screen is 540 high with its middle at 270, so the rows centre on y = 400, 270 and 140.
    for (const auto& [mode, y] : {std::pair{List, 130.0f}, {NormalList, 0.0f}, {Cycle, -130.0f}}) {
        const auto view = Place(Testing::Layouts::Carousel, y)->GetComponent<ScrollViewPro>();
        view->type = mode;
        // Added before set_index, so that slots filled by that call get their number.
        view->onInitializeItem.Add([](Ref<SceneObject> slot, int index) {
            slot->GetComponentInChildren<Text>()->SetText(std::to_string(index));
        });
        view->set_index(8);
    }
    Step();
    SavePicture("carousel");
    EXPECT_THAT(PixelAt(350, 440), IsColor(255, 255, 255));
    EXPECT_THAT(PixelAt(458, 435), IsColor(182, 182, 182));
    // A far item of the NormalList row stays white, while those of the List and Cycle rows are
    // dimmed.
    EXPECT_THAT(PixelAt(600, 310), IsColor(255, 255, 255));
    EXPECT_THAT(PixelAt(640, 175), IsColor(207, 207, 207));
}

TEST_F(CarouselPicture, ASkewedImageIsCapturedOffScreen) {
    const auto skewed = Place(Testing::Layouts::SkewImage, 100);
    skewed->GetComponent<RawImage>()->SetColor(Color::Red());
    const auto post = m_Canvas->GetSceneObject()->AddComponent<UiParticlePost>();
    // Kept off until its targets and image are set, so that enabling finds both.
    post->SetEnabled(false);
    post->DrawTargets = {skewed->GetTransform()};
    post->Img = Place(R"({"components": [{"$type": "RawImage"}]})", -100)->GetComponent<RawImage>();
    post->SetEnabled(true);
    Step(2);
    const auto capture = post->Img->GetTexture().As<RenderTexture>();
    // The two points mirror each other about y = 640. An upright rectangle centred there would
    // cover both or neither; the skewed one covers only the upper.
    EXPECT_THAT(PixelOf(capture, 960 + 70, 640 + 45), IsColor(255, 0, 0));
    EXPECT_EQ(PixelOf(capture, 960 + 70, 640 - 45).A, 0);
}

} // namespace
