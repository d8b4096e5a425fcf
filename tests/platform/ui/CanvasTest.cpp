/*
 * Tests how canvases place, hit-test, batch and rebuild their graphics, and what meshes images
 * make. Most tests change a component, call Step to run a frame, and then read world rectangles,
 * the renderer's mesh or the draw statistics. HitsAt and CoveredArea reduce hits and meshes to
 * values that are easy to compare. The expected numbers follow from the fixture's 400 by 300
 * screen and its default item of 100 by 100.
 */
#include "CanvasFixture.h"
#include "platform/engine/assets/Instantiate.h"
#include "platform/render/Camera.h"
#include "platform/render/Rendering.h"
#include "platform/render/Sprite.h"
#include "platform/ui/canvas/CanvasBatcher.h"
#include "platform/ui/canvas/CanvasGroup.h"
#include "platform/ui/canvas/CanvasScaler.h"
#include "platform/ui/canvas/RectUtility.h"
#include "platform/ui/graphics/Image.h"
#include "platform/ui/graphics/Masks.h"
#include "platform/ui/graphics/RawImage.h"
#include "platform/ui/graphics/Shadow.h"

namespace {

using namespace Engine;
using namespace testing;
using Testing::IsRect;
using Canvases = Testing::CanvasFixture;
using Images = Testing::CanvasFixture;

// Keeps the order in which the hits are reported, as the tests compare it.
std::vector<Graphic*> HitsAt(float x, float y) {
    std::vector<Graphic*> graphics;
    for (const GraphicHit& hit : HitTestGraphics({x, y})) {
        graphics.push_back(hit.Target);
    }
    return graphics;
}

// Adds up half the cross product of two sides of each triangle. Triangles that overlap count in
// full, so stacked copies of a mesh multiply the area, and a mesh with no indices gives 0.
float CoveredArea(const CanvasRenderer& renderer) {
    float area = 0;
    const auto corner = [&](size_t i) { return renderer.Vertices()[renderer.Indices()[i]].Position; };
    for (size_t i = 0; i < renderer.Indices().size(); i += 3) {
        area += glm::length(glm::cross(corner(i + 1) - corner(i), corner(i + 2) - corner(i))) / 2;
    }
    return area;
}

TEST_F(Canvases, RectanglesFollowTheirAnchorsThroughScalingAndCloning) {
    const auto bar = Add<RectTransform>();
    bar->SetAnchors({0, 1}, {1, 1});
    bar->SetPivot({0.2f, 1});
    // Anchored along the parent's top edge, the bar runs from 0 + 10 to 400 - 20 across and from
    // 300 - 50 to 300 - 10 upwards, which is 370 by 40 at (10, 250).
    bar->SetOffsets({10, -50}, {-20, -10});
    const auto badge = Add<RectTransform>({}, bar);
    // The badge's right edge is 5 inside the bar's at 380, so it starts at 380 - 5 - 30 = 345; its
    // top is the bar's at 290, so it starts at 270.
    badge->SetInsetAndSizeFromParentEdge(RectEdge::Right, 5, 30);
    badge->SetInsetAndSizeFromParentEdge(RectEdge::Top, 0, 20);
    EXPECT_THAT(WorldRect(bar), IsRect(10, 250, 370, 40));
    EXPECT_THAT(WorldRect(badge), IsRect(345, 270, 30, 20));

    const auto scaler = Attach<CanvasScaler>(Root);
    scaler->Mode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
    scaler->ReferenceResolution = {400, 300};
    // The width doubles while the height grows by a third, and the expected scale of 2 follows the
    // width. The canvas is then 400 by 200 units, where the badge lies at (345, 170), or (690,
    // 340) in pixels.
    Screen::Configure({.Width = 800, .Height = 400});
    Step();
    EXPECT_THAT(WorldRect(badge), IsRect(690, 340, 60, 40));
    EXPECT_THAT(WorldRect(Instantiate(bar, Root->GetTransform())->GetChild(0)), IsRect(690, 340, 60, 40));

    // A frame in which nothing moved must not write to the transform, or whoever watches this flag
    // would see a change every frame.
    bar->GetTransform()->SetHasChanged(false);
    Step();
    EXPECT_FALSE(bar->HasChanged());
}

TEST_F(Canvases, ANewRectangleIsCentredWhateverItsParentsPivot) {
    const auto panel = Add<RectTransform>({0, 0, 200, 200});
    // With its pivot in a corner, the panel's own origin is not its centre, so a child placed at
    // that origin would get an anchored position other than zero.
    panel->SetPivot({0, 1});
    EXPECT_EQ(SceneObject::Create("Icon", panel)->AddComponent<Image>()->GetRectTransform()->AnchoredPosition(),
              Vector2(0));
}

TEST_F(Canvases, AWindowMadeAsARootGetsItsOwnPlacementBackWhenNested) {
    Root->SetScaleFactor(2);
    // The inactive round moves the window while its canvas is switched off, so the placement has
    // to come back without a live canvas to see the change of parent.
    for (const bool active : {true, false}) {
        const auto window = RectTransform::Create("Window");
        window->SetAnchors({0, 0}, {1, 1});
        window->SetOffsets({10, 10}, {-10, -10});
        Attach<Canvas>(window);
        // As a root, the canvas drives its rectangle to fill the screen and the offsets of 10 do
        // not show.
        EXPECT_THAT(WorldRect(window), IsRect(0, 0, 400, 300));
        window->GetSceneObject()->SetActive(active);
        window->SetParent(Root->GetTransform(), false);
        window->GetSceneObject()->SetActive(true);
        // Under a scale of 2 the parent measures 200 by 150 units. Less 10 on every side that
        // leaves 180 by 130, or 360 by 260 pixels, starting at 20.
        EXPECT_THAT(WorldRect(window), IsRect(20, 20, 360, 260));
    }
}

TEST_F(Canvases, ACameraCanvasFillsTheViewAndMapsScreenPoints) {
    const auto camera = Spawn<Camera>();
    // A camera away from the origin and turned on two axes shows up any mapping that leaves out
    // its position or rotation.
    camera->GetTransform()->SetPosition({3, 4, 5});
    camera->GetTransform()->SetEulerAngles({20, 30, 0});
    Root->SetRenderMode(RenderMode::ScreenSpaceCamera);
    Root->SetWorldCamera(camera);
    const auto image = Add<Image>({100, 100, 40, 20});
    for (const bool orthographic : {false, true}) {
        camera->Orthographic = orthographic;
        Step();
        const auto local = RectUtility::ScreenToLocalPoint(*image->GetRectTransform(), {105, 115}, camera);
        ASSERT_TRUE(local);
        // The image's centre is at (120, 110) on the screen, so the point (105, 115) lies 15 to
        // its left and 5 above it.
        EXPECT_LT(glm::distance(*local, Vector2(-15, 5)), 0.05f);
        EXPECT_THAT(HitsAt(105, 115), ElementsAre(image));
        EXPECT_EQ(Rendering::Statistics().DrawCalls, 1);
    }
}

TEST_F(Canvases, HitsComeTopmostFirstAndRespectGroupsMasksAndSorting) {
    const auto raised = Add<Image>();
    const auto nested = Attach<Canvas>(raised);
    const auto panel = Add<Image>({0, 0, 50, 50});
    const auto child = Add<Image>({0, 0, 100, 100}, panel);
    // Later siblings lie above earlier ones and children above their parents. The nested canvas
    // changes nothing until it overrides the sorting.
    EXPECT_THAT(HitsAt(10, 10), ElementsAre(child, panel, raised));
    nested->SetOverrideSorting(true);
    nested->SetSortingOrder(5);
    EXPECT_THAT(HitsAt(10, 10), ElementsAre(raised, child, panel));
    // The layer outranks the order: on a lower layer, even order 5 puts the canvas at the bottom.
    nested->SetSortingLayer(-1);
    EXPECT_THAT(HitsAt(10, 10), ElementsAre(child, panel, raised));
    // Takes the raised image out of the hits, although it covers both points asked about below.
    nested->SetEnabled(false);

    // The child reaches to 100 but the panel's mask ends at 50, so the point at 70 hits the child
    // only once it is no longer maskable.
    Attach<RectMask>(panel);
    EXPECT_THAT(HitsAt(70, 70), IsEmpty());
    child->SetMaskable(false);
    EXPECT_THAT(HitsAt(70, 70), ElementsAre(child));

    // The group silences the panel and everything below it, until the child's own group stops
    // listening to its parents.
    Attach<CanvasGroup>(panel)->SetBlocksRaycasts(false);
    EXPECT_THAT(HitsAt(10, 10), IsEmpty());
    Attach<CanvasGroup>(child)->SetIgnoreParentGroups(true);
    EXPECT_THAT(HitsAt(10, 10), ElementsAre(child));
    // A rectangle scaled to nothing has no area to hit.
    child->GetTransform()->SetLocalScale(Vector3(0));
    EXPECT_THAT(HitsAt(10, 10), IsEmpty());
}

TEST_F(Canvases, AlikeGraphicsShareADrawCallUnlessThatChangesThePicture) {
    const auto texture = Texture::Create(2, 2);
    Engine::Ref<Image> last;
    // Ten images, each with a textured one on top, alternate between two materials in hierarchy
    // order. As the pairs do not touch, all the plain ones can be drawn first and the textured
    // ones after them, in two calls.
    for (float x = 0; x < 400; x += 40) {
        last = Add<Image>({x, 0, 30, 30});
        Add<RawImage>({5, 5, 10, 10}, last)->SetTexture(texture);
    }
    Step();
    EXPECT_EQ(Rendering::Statistics().DrawCalls, 2);
    // This plain image lies over the textured one, so merging it with the first call would hide
    // it. It needs a third.
    Add<Image>({8, 8, 4, 4}, last);
    Step();
    EXPECT_EQ(Rendering::Statistics().DrawCalls, 3);
}

TEST_F(Canvases, OnlyWhatChangedIsRebuilt) {
    const auto image = Add<Image>();
    Add<Image>();
    // Notes both counters when called and returns a function that runs one frame and gives the
    // differences. Make the change between the two calls.
    const auto work = [&] {
        const std::pair before(RebuildQueue::RebuildCount(), Root->Batches().MergeCount());
        return [this, before] {
            Step();
            return std::pair(RebuildQueue::RebuildCount() - before.first, Root->Batches().MergeCount() - before.second);
        };
    };
    // Uses up the rebuilds that creating the images has queued, so that the next frame is an idle
    // one.
    Step();
    EXPECT_THAT(work()(), Pair(0, 0));
    const auto moved = work();
    image->GetRectTransform()->SetAnchoredPosition({7, 7});
    // Moving leaves the image's own mesh valid; only the canvas has to merge its batches again.
    EXPECT_THAT(moved(), Pair(0, 1));
    const auto recoloured = work();
    // Two changes before the same frame cost one rebuild.
    image->SetColor(Color::Red());
    image->SetColor(Color::Blue());
    EXPECT_THAT(recoloured(), Pair(1, 1));
}

TEST_F(Canvases, SurvivesGraphicsThatThrowDestroyOrRedirtyWhileRebuilding) {
    struct Scripted : Graphic {
        std::function<void()> Script;
        void OnPopulateMesh(VertexBuilder&) override {
            EXPECT_TRUE(RebuildQueue::IsRebuildingGraphics());
            Script();
        }
    };
    Add<Scripted>()->Script = [] { throw Base::InvalidOperationException("Broken"); };
    const auto restless = Add<Scripted>();
    const auto doomed = Add<Image>();
    Add<Image>();
    restless->Script = [=] {
        // The script can run again after the image is gone, so it asks whether the reference still
        // holds before using it.
        DestroyImmediate(doomed ? doomed->GetSceneObject() : nullptr);
        restless->SetVerticesDirty();
    };
    Step(2);
    // Only the last plain image still gives a quad: the scripted graphics add no vertices and the
    // doomed one is destroyed.
    EXPECT_EQ(Rendering::Statistics().Triangles, 2);
    EXPECT_FALSE(RebuildQueue::IsRebuildingGraphics());
    EXPECT_THAT(Errors(), ElementsAre(HasSubstr("Broken")));
    ClearLog();
}

TEST_F(Images, FillsCoverTheRightPart) {
    const struct {
        FillMethod Method;
        int Origin;
        bool Clockwise;
        float Amount;
        // In the image's local space, where its 100 by 100 area runs from -50 to 50 around the
        // pivot.
        Rect Bounds;
        // Tells a slanted fill from a full box with the same bounds. An eighth of a turn covers a
        // triangle of 50 * 50 / 2 = 1250 inside bounds of 50 by 50.
        float Area;
    } cases[] = {{FillMethod::Horizontal, 1, true, 0.25f, {25, -50, 25, 100}, 2500},
                 {FillMethod::Vertical, 0, true, 0.5f, {-50, -50, 100, 50}, 5000},
                 {FillMethod::Radial360, 2, true, 0.25f, {0, 0, 50, 50}, 2500},
                 {FillMethod::Radial360, 2, false, 0.125f, {-50, 0, 50, 50}, 1250},
                 {FillMethod::Radial180, 0, true, 0.5f, {-50, -50, 50, 100}, 5000},
                 {FillMethod::Radial180, 1, false, 0.5f, {-50, -50, 100, 50}, 5000},
                 {FillMethod::Radial90, 2, true, 0.5f, {-50, -50, 100, 100}, 5000},
                 {FillMethod::Radial360, 0, true, 0, {0, 0, 0, 0}, 0}};
    const auto image = Add<Image>();
    image->SetType(ImageType::Filled);
    for (const auto& [method, origin, clockwise, amount, bounds, area] : cases) {
        SCOPED_TRACE(fmt::format("method {} origin {}", static_cast<int>(method), origin));
        image->SetFillMethod(method);
        image->SetFillOrigin(origin);
        image->SetFillClockwise(clockwise);
        image->SetFillAmount(amount);
        Step();
        EXPECT_THAT(image->GetCanvasRenderer()->LocalBounds(), IsRect(bounds.X, bounds.Y, bounds.Width, bounds.Height));
        EXPECT_NEAR(CoveredArea(*image->GetCanvasRenderer()), area, 0.1);
    }
}

TEST_F(Images, SlicesKeepTheirBordersAndModifiersSeeTheMesh) {
    const auto image = Add<Image>();
    image->SetSprite(Sprite::Create(Texture::Create(32, 32), {0, 0, 32, 32}, {0.5f, 0.5f}, 100, {10, 10, 10, 10}));
    image->SetType(ImageType::Sliced);
    image->SetFillCenter(false);
    Step();
    // Borders of 10 leave a hole of 80 by 80 where the centre is not filled.
    EXPECT_NEAR(CoveredArea(*image->GetCanvasRenderer()), 100 * 100 - 80 * 80, 0.1);
    // Two borders of 10 do not fit into 8, so they shrink to 4 each and meet, covering the whole 8
    // by 8.
    image->GetRectTransform()->SetSizeDelta({8, 8});
    Attach<Outline>(image);
    Step();
    // The outline adds four shifted copies to the mesh, hence five times the area. Each is moved
    // by 1, which widens the bounds from 4 to 5 on every side.
    EXPECT_NEAR(CoveredArea(*image->GetCanvasRenderer()), 5 * 8 * 8, 0.1);
    EXPECT_THAT(image->GetCanvasRenderer()->LocalBounds(), IsRect(-5, -5, 10, 10));
}

TEST_F(Images, APackedSpriteAppearsWithItsAtlasAndAMissingOneIsReportedOnce) {
    // Takes the request for the atlas without answering it, so the sprite stays without a texture
    // until Register is called.
    Listen(SpriteAtlas::Requested, [](const std::string&, const SpriteAtlas::Receiver&) {});
    const auto image = Add<Image>();
    image->SetSprite(Sprite::CreatePacked("coin", "Icons", {4, 4}));
    Step();
    EXPECT_EQ(Rendering::Statistics().DrawCalls, 0);
    const auto packed = Sprite::Create(Texture::Create(4, 4), {0, 0, 4, 4});
    // The atlas finds its sprites by name, and this one has to match the name the placeholder was
    // created with.
    packed->SetName("coin");
    SpriteAtlas::Register(SpriteAtlas::Create("Icons", {packed}));
    Step();
    EXPECT_EQ(image->GetCanvasRenderer()->GetTexture(), packed->GetTexture());

    DestroyImmediate(image->GetSprite());
    // The second rebuild meets the same missing sprite and must not repeat the warning. The image
    // is still drawn, only without its sprite.
    for (int i = 0; i < 2; ++i) {
        image->SetAllDirty();
        Step();
    }
    EXPECT_THAT(Messages(LogType::Warning), ElementsAre(HasSubstr("sprite of \"Item\" is missing")));
    EXPECT_EQ(Rendering::Statistics().DrawCalls, 1);
}

} // namespace
