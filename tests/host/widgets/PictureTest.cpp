/*
 * Checks drawn images, text and screen captures on a 320 by 240 screen. The main test runs the
 * same script of changes twice, once with ordinary graphics and once with merged ones, and
 * compares the pictures stage by stage as well as the number of draw calls. The others check that
 * grey and mask settings stay with one image, and that captures are cut to the right size.
 */
#include "base/io/File.h"
#include "platform/engine/Application.h"
#include "platform/render/Camera.h"
#include "platform/render/Rendering.h"
#include "platform/render/Sprite.h"
#include "platform/ui/canvas/Canvas.h"
#include "platform/ui/text/Font.h"
#include "support/draw/DrawTest.h"
#include "ui/helpers/UICapture.h"
#include "ui/widgets/image/KVNImage.h"
#include "ui/widgets/image/KVNRawImage.h"
#include "ui/widgets/merge/MergeGraphic.h"
#include "ui/widgets/merge/MergeUIRender.h"

namespace {

using namespace Engine;
using namespace KVN::MergeUI;
using namespace KVN::UI;
using Testing::IsColor;

// The second texture coordinate weighs the two textures: x takes the glyphs, y the main texture.
// Images and text can therefore share one material and one draw, with the choice made per vertex.
constexpr std::string_view MergeShader = R"(@shader Test/Merge
@queue 3000
@pass
@blend SrcAlpha OneMinusSrcAlpha One OneMinusSrcAlpha
@fragment
uniform sampler2D _Glyphs;
void main() { Output((texture(_Glyphs, uv0) * uv1.x + texture(_MainTex, uv0) * uv1.y) * color); }
)";

class Picture : public Testing::DrawTest {
protected:
    Picture() {
        const auto camera = Spawn<Camera>();
        camera->Orthographic = true;
        camera->BackgroundColor = {0, 0, 0.25f, 1};
        m_Canvas->SetRenderMode(RenderMode::ScreenSpaceCamera);
        m_Canvas->SetWorldCamera(camera);
    }

    template <class T>
    Ref<T> Place(Transform* parent, Vector2 position, Color color) {
        const auto rect = RectTransform::Create("Graphic", parent);
        rect->SetAnchoredPosition(position);
        const auto graphic = rect->GetSceneObject()->template AddComponent<T>();
        graphic->SetColor(color);
        return graphic;
    }

    /// Draws a panel, then reworks it while it runs. Answers the screen after each stage.
    template <class ImageKind, class TextKind>
    std::vector<std::vector<Color32>> Perform(RectTransform* panel, Sprite* sprite) {
        // Three stages: the first build, then two images removed and one added, then one image
        // resized and the label moved. The graphics overlap and some are translucent, so a wrong
        // drawing order changes the blended colours.
        std::vector<std::vector<Color32>> shots;
        const auto shoot = [&] {
            Step(3);
            shots.push_back(Rendering::CaptureScreen()->GetPixels());
            // Read straight after the capture, so the count belongs to the same stage as the
            // picture.
            m_Draws.push_back(Rendering::Statistics().DrawCalls);
        };
        const auto addImage = [&](Vector2 position, Color color) {
            const auto image = Place<ImageKind>(panel, position, color);
            image->SetSprite(sprite);
            return image;
        };
        const auto first = addImage({-90, 50}, {1, 0, 0, 1});
        const auto second = addImage({-60, 20}, {0, 1, 0, 0.7f});
        const auto third = addImage({0, 0}, {0.3f, 0.6f, 1, 1});
        const auto label = Place<TextKind>(panel, {0, -10}, Color::White());
        label->SetText("Merged UI");
        label->SetFontSize(28);
        shoot();

        DestroyImmediate(first->GetSceneObject());
        DestroyImmediate(second->GetSceneObject());
        // Added after the label, so it is the last child of the panel and is drawn over what it
        // overlaps.
        addImage({50, -50}, {1, 1, 0, 0.8f});
        shoot();

        third->GetRectTransform()->SetSizeDelta({220, 60});
        label->GetTransform()->SetLocalPosition({-40, -20, 0});
        shoot();
        return shots;
    }

    const Ref<Canvas> m_Canvas = Spawn<Canvas>();
    std::vector<int> m_Draws;
};

TEST_F(Picture, MergedGraphicsAreOneDrawAndLookLikeUnmergedOnes) {
    // Two texels of different brightness, so wrong texture coordinates in the merged mesh would
    // show in the comparison.
    const auto atlas = Texture::Create(2, 1);
    atlas->SetPixels(std::array<Color32, 2>{{{255, 255, 255, 255}, {120, 120, 120, 255}}});
    const auto sprite = Sprite::Create(atlas, {0, 0, 2, 1});
    const auto plain = RectTransform::Create("Plain", m_Canvas->GetTransform());
    const auto expected = Perform<Image, Text>(plain, sprite);
    // The exchange also empties m_Draws, leaving only the merged run's counts for the later check.
    EXPECT_THAT(std::exchange(m_Draws, {}), testing::Each(testing::Gt(1)));
    // The plain panel must be gone, or its graphics would appear in the merged pictures and add to
    // their draw calls.
    DestroyImmediate(plain->GetSceneObject());

    const auto material = Material::Create(Shader::Create(MergeShader));
    material->SetMainTexture(atlas);
    material->SetTexture("_Glyphs", Font::GlyphTexture());
    const auto merged = RectTransform::Create("Merged", m_Canvas->GetTransform());
    merged->GetSceneObject()->AddComponent<MergeUIRender>()->m_material = material;
    const auto actual = Perform<MergeImage, MergeText>(merged, sprite);
    SavePicture("MergedUI");

    EXPECT_THAT(m_Draws, testing::Each(1));
    for (size_t stage = 0; stage < expected.size(); ++stage) {
        // Pixels match within the tolerance of IsColor, not bit for bit. Pictures of different
        // length fail as well.
        const auto alike = [](Color32 a, Color32 b) { return IsColor(a.R, a.G, a.B).Matches(b); };
        EXPECT_TRUE(std::ranges::equal(expected[stage], actual[stage], alike)) << "stage " << stage;
    }
}

TEST_F(Picture, GreyAndMaskChangeOneImageOnly) {
    // The images centre on x = 160 - 60 = 100 and 160 + 60 = 220, which are the columns probed
    // below.
    const auto left = Place<KVNImage>(m_Canvas->GetTransform(), {-60, 0}, {1, 1, 0, 1});
    Place<KVNImage>(m_Canvas->GetTransform(), {60, 0}, {1, 1, 0, 1});
    left->SetGrey(true);
    left->SetMaskSprite(Sprite::Create(Texture::White(), {0, 0, 1, 1}));
    left->SetMaskColor({1, 0, 0, 1});
    Step();
    // The luminance of yellow: (0.299 + 0.587) * 255 is about 226. While grey is on, the red of
    // the mask does not show.
    EXPECT_THAT(PixelAt(100, 120), IsColor(226, 226, 226));
    left->SetGrey(false);
    Step();
    EXPECT_THAT(PixelAt(100, 120), IsColor(255, 0, 0));
    // The right image stays yellow, so the settings did not leak through anything the two share.
    EXPECT_THAT(PixelAt(220, 120), IsColor(255, 255, 0));
}

TEST_F(Picture, EachCaptureHasItsOwnSizeCutToTheScreen) {
    Place<Image>(m_Canvas->GetTransform(), {0, 0}, {1, 0, 0, 1});
    const auto image = Spawn<KVNRawImage>();
    const auto capture = image->GetSceneObject()->AddComponent<UICapture>();
    Step();

    std::string file;
    // The first number is cut from both sides: 320 - 2 * 160 leaves no width and so no picture,
    // while the 120 below leaves 80.
    EXPECT_TRUE(capture->CaptureScreenUI({160, 0, 0, 0}, file).empty());
    const Base::Bytes jpeg = capture->CaptureScreenUI({120, 80, 0, 0}, file);
    EXPECT_EQ(file, Application::DataPath() + "/ScreenShot.jpg");
    EXPECT_EQ(Base::File::ReadBytes(file), jpeg);
    EXPECT_EQ(Texture::Decode(jpeg)->Width(), 80);
    // JPEG is lossy, hence the tolerance of 8.
    EXPECT_THAT(Texture::Decode(jpeg)->GetPixel(0, 0), IsColor(255, 0, 0, 8));

    capture->CaptureScreen({-20, 100, 500, 500});
    const auto texture = image->GetTexture();
    // Cut to the screen, x runs from 0 to 320 and y from 100 to 240, so the texture is 320 by 140.
    EXPECT_EQ(Vector2(texture->Width(), texture->Height()), Vector2(320, 140));
    // Row 20 of the capture is screen row 120, the middle of the red image. Row 100 is screen row
    // 200, above it, where the background's 0.25 blue gives 64.
    EXPECT_THAT(texture->GetPixel(160, 20), IsColor(255, 0, 0));
    EXPECT_THAT(texture->GetPixel(160, 100), IsColor(0, 0, 64, 8));
}

} // namespace
