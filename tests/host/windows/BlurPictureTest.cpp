/*
 * Measures blur by how wide one light-to-dark edge of a checkered map becomes. One test opens a
 * message box that blurs the map behind it, the other enables a blur component from a layout,
 * which hides certain objects while it takes its picture. Both also check that temporary render
 * textures are given back.
 */
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/ui/canvas/Canvas.h"
#include "platform/ui/graphics/Image.h"
#include "support/draw/DrawTest.h"
#include "support/windows/Layouts.h"
#include "ui/messages/UIMsgBox.h"
#include "ui/windows/UIBlur.h"
#include "ui/windows/WndMgr.h"

namespace {

using namespace Engine;
using namespace KVN::UI;
using Testing::IsColor;

/// A map of white squares on black, 80 pixels wide, with an edge at x = 80 along y = 40.
class BlurPicture : public Testing::DrawTest {
protected:
    BlurPicture() : DrawTest(960, 560) {
        Testing::InitWindows();
        const auto camera = Spawn<Camera>();
        camera->IsMain = camera->Orthographic = true;
        // Half of the 560 pixel height, so one world unit is one pixel. With the camera at (480,
        // 280), the world's origin is the lower left corner of the screen.
        camera->OrthographicSize = 280;
        camera->BackgroundColor = {0, 0, 0, 1};
        camera->GetTransform()->SetPosition({480, 280, -10});
        // With 13 columns, an odd number, every second cell makes a checkerboard: cell 12 ends row
        // 0, and cell 14 is column 1 of row 1.
        for (int cell = 0; cell < 13 * 7; cell += 2) {
            const auto square = Spawn<MeshRenderer>();
            square->GetSceneObject()->AddComponent<MeshFilter>()->SharedMesh =
                Mesh::CreateQuad({static_cast<float>(cell % 13 * 80), static_cast<float>(cell / 13 * 80), 80, 80});
            square->SetSharedMaterial(Material::DefaultUI());
        }
        Step();
    }

    /// How many pixels the edge takes to go from light to dark.
    static int EdgeWidth() { return CountPixels({40, 40, 80, 1}, IsColor(100, 100, 100, 75)); }
};

TEST_F(BlurPicture, AMessageBoxStandsSharpOverTheBlurredMap) {
    ASSERT_EQ(EdgeWidth(), 0);
    UIMsgBox::Push(MsgBoxType::TwoButton, "", "", MsgBoxBtnParam{.str = "Cancel"}, MsgBoxBtnParam{.str = "Confirm"},
                   ButtonColorGroup::Default, "gold", 250, true, {}, {}, EPopPanelType::Mask);
    ASSERT_TRUE(StepUntil(WndMgr::IsAnyUIShown, 10));
    Step(2);
    SavePicture("message-box-over-blur");
    EXPECT_GT(EdgeWidth(), 16);
    // The first point was white and the second black. They must still differ clearly, so the map
    // is blurred and not merely flattened to grey.
    EXPECT_GT(PixelAt(40, 40).R, PixelAt(120, 40).R + 80);
    EXPECT_THAT(PixelAt(181, 280), IsColor(51, 61, 102));
    EXPECT_THAT(Errors(), testing::IsEmpty());

    UIMsgBox::Pop();
    Step(2);
    EXPECT_EQ(EdgeWidth(), 0);
    EXPECT_EQ(RenderTexture::TemporariesInUse(), 0);
}

TEST_F(BlurPicture, ALayoutsOwnBlurShowsTheFrameWithoutItsTopObjects) {
    const auto layout = Testing::InstantiateLayout(R"({"components": [{"$type": "Canvas"}], "children": [
        {"name": "Blur", "components": [
            {"$type": "RectTransform", "AnchorMin": [0, 0], "AnchorMax": [1, 1], "SizeDelta": [0, 0]},
            {"$type": "Image"}, {"$type": "KVN.UI.UIBlur", "m_TopShowObjs": ["../Top"]}]},
        {"name": "Top", "components": [{"$type": "Image", "Color": [1, 0, 0, 1]}]}]})");
    const auto blur = layout->GetComponentInChildren<UIBlur>();
    const auto top = layout->GetTransform()->Find("Top")->GetSceneObject();
    // The blur hides the object as soon as the layout exists, before a frame is stepped. Disabling
    // it at that point must bring the object back and leave no temporary texture in use.
    EXPECT_FALSE(top->ActiveSelf());
    blur->SetEnabled(false);
    EXPECT_TRUE(top->ActiveSelf());
    EXPECT_EQ(RenderTexture::TemporariesInUse(), 0);

    blur->SetEnabled(true);
    Step(2);
    EXPECT_GT(EdgeWidth(), 4);
    EXPECT_THAT(PixelAt(480, 280), IsColor(255, 0, 0));
    // This is 54 pixels right of the middle, just beside the red square. The map is grey, so R
    // equals G unless the square got into the blurred picture.
    EXPECT_THAT(PixelAt(534, 280).R, PixelAt(534, 280).G) << "red has bled into the picture";
    // The map's squares use this shared material too, so the blur must not leave its picture on
    // it.
    EXPECT_EQ(Material::DefaultUI()->MainTexture(), nullptr);
}

} // namespace
