/*
 * Checks the helpers that turn positions into screen, canvas or scroll coordinates, and those that
 * change renderers, relay visibility and copy properties. The coordinate tests share a camera that
 * looks down on the ground, so world x and z map to screen x and y. The renderer tests compare
 * materials by identity, which shows whether one was swapped, kept or copied. The curve test at
 * the end needs no scene.
 */
#include "core/RegisterTypes.h"
#include "core/common/SCommon.h"
#include "core/common/Scene.h"
#include "core/common/UI.h"
#include "core/scene/CommonProperty.h"
#include "core/scene/EventRelays.h"
#include "core/scene/RectExtensions.h"
#include "core/tracks/Bezier.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/ui/controls/ScrollView.h"
#include "support/ui/UITest.h"

namespace KVN {
namespace {

using Engine::SceneObject;
using Engine::Vector2;
using Engine::Vector3;
using testing::ElementsAre;

MATCHER_P2(IsNear, x, y, "") {
    // Converting to two components drops z, so the matcher also takes three-dimensional points.
    return glm::distance(Vector2(arg), Vector2(x, y)) < 0.01f;
}

class ViewHelpers : public Testing::UITest {
protected:
    ViewHelpers() { Core::RegisterTypes(); }

    /// Looks down on the origin, 72 pixels to a unit.
    static Engine::Ref<Engine::Camera> MapCamera() {
        const auto camera = SceneObject::Create("Camera")->AddComponent<Engine::Camera>();
        camera->Orthographic = true;
        camera->GetTransform()->SetPosition({0, 10, 0});
        camera->GetTransform()->SetEulerAngles({90, 0, 0});
        return camera;
    }

    // A null material is allowed and gives a renderer with nothing assigned.
    static Engine::Ref<Engine::MeshRenderer> Drawn(Engine::Ref<Engine::Material> material, TransformRef parent) {
        const auto renderer = SceneObject::Create("Drawn", parent)->AddComponent<Engine::MeshRenderer>();
        renderer->SetSharedMaterial(material);
        return renderer;
    }
};

TEST_F(ViewHelpers, PointsConvertBetweenGroundScreenAndCanvas) {
    const auto camera = MapCamera();
    m_Canvas->SetScaleFactor(2);
    Step();
    const Vector3 spot(1, 3, 2);
    // The screen centre is (640, 360). The point lies 72 pixels right of it and 144 above, which
    // is 1 and 2 units at 72 pixels each. The last argument is the height of the plane, which
    // becomes y.
    EXPECT_TRUE(SCommon::ApproximatelyVec3(Common::ScreenPointToWorldXZPlane(camera, {712, 504}, 3), spot, 0.01f));
    // The same offsets of 72 and 144 pixels from the centre are halved by the canvas scale of 2.
    EXPECT_THAT(Common::WorldToCanvasPoint(m_Canvas, spot, camera), IsNear(36, 72));
    // The offset comes back with its sign turned: 72 pixels to the right become -1 unit, and 144
    // down become 2.
    EXPECT_THAT(Common::ConvertPixelOffsetToWorldOffset({72, -144}, camera), IsNear(-1, 2));

    const auto marker = MakeRect("Marker", {0, 0, 10, 10});
    Common::RectTransformSetWorldPositionWithScale(marker, camera, {0.5f, 0.25f}, spot, 3);
    // The screen point (712, 504) is multiplied by the given factors 0.5 and 0.25. The canvas
    // scale is not applied on top of them.
    EXPECT_THAT(marker->AnchoredPosition(), IsNear(356, 126));
    EXPECT_EQ(marker->LocalScale(), Vector3(3));

    // At 72 pixels a unit, 5.5 units are 396 pixels above the centre, 36 beyond the edge at 360.
    // The Ex variant still counts such a point as on screen.
    EXPECT_TRUE(SCommon::IsOutScreen(camera, {0, 0, 5.5f}));
    EXPECT_FALSE(SCommon::IsOutScreenEx(camera, {0, 0, 5.5f}));
}

TEST_F(ViewHelpers, SnappingPutsTheChildInTheMiddleOfTheView) {
    const auto view = Make<Engine::ScrollView>();
    const auto viewport = MakeRect("Viewport", {0, 0, 200, 100}, view->GetTransform());
    const auto content = MakeRect("Content", {0, 0, 900, 900}, viewport);
    const auto child = MakeRect("Child", {600, 700, 50, 50}, content);
    view->SetViewport(viewport);
    // The result is a local position for the content, not for the child. Moving the content there
    // brings the child onto the middle of the viewport.
    content->SetLocalPosition(Vector3(ScrollRectExtensions::GetSnapToPositionToBringChildIntoView(view, child), 0));
    EXPECT_THAT(child->Position(), IsNear(viewport->Position().x, viewport->Position().y));
}

TEST_F(ViewHelpers, MaterialsAreReplacedBelowTheRootAndTintedWithoutACopy) {
    // The copies are separate materials even though they start out equal, so the comparisons below
    // can tell them apart.
    const auto stone = Engine::Material::Create(nullptr), wood = stone->Copy(), ice = stone->Copy();
    const auto root = Drawn(stone, nullptr);
    const auto bare = Drawn(nullptr, root->GetTransform());
    const auto wall = Drawn(stone, bare->GetTransform());
    const auto door = Drawn(wood, root->GetTransform());
    Common::ReplaceMaterial(root->GetTransform(), stone, ice);
    // The root keeps its own stone. The wall is reached through a renderer without a material, and
    // the door is left alone because it does not use stone.
    EXPECT_TRUE(root->SharedMaterial() == stone && wall->SharedMaterial() == ice && door->SharedMaterial() == wood);
    // Without a material to look for, whatever is assigned below the root is replaced. A renderer
    // that had none stays empty.
    Common::ReplaceMaterial(root->GetTransform(), ice);
    EXPECT_TRUE(door->SharedMaterial() == ice && !bare->SharedMaterial());

    SCommon::SetColor(wall, "_Rim", Engine::Color::Red());
    SCommon::SetColor(door, "_Color", Engine::Color::Red());
    // A second property on the same renderer must leave the first in place, so _Color is read back
    // afterwards.
    SCommon::SetColor(door, "_Glow", Engine::Color::White());
    Engine::PropertyBlock block;
    door->GetPropertyBlock(block);
    EXPECT_EQ(block.GetColor("_Color"), Engine::Color::Red());
    // The colour set on the wall does not show up on the door although they share a material,
    // because the values belong to the renderer.
    EXPECT_FALSE(block.HasProperty("_Rim"));
    EXPECT_EQ(door->SharedMaterial(), ice);
}

TEST_F(ViewHelpers, TheVisibilityFlagChangesBeforeItsCallback) {
    const SceneObjectRef object = SceneObject::Create("Seen");
    const auto relay = object->AddComponent<EngineVisibleFuncToAction>();
    std::vector<bool> flags;
    // The argument is ignored on purpose. Reading the field shows that it already holds the new
    // state when the callback runs.
    relay->OnEngineVisible = [&](bool) { flags.push_back(relay->IsVisible); };
    object->NotifyVisibilityChanged(true);
    object->NotifyVisibilityChanged(false);
    EXPECT_THAT(flags, ElementsAre(true, false));
}

TEST_F(ViewHelpers, ACopyReadsItsOwnPairsAndKeepsTheLastOfARepeatedKey) {
    const auto source = SceneObject::Create("Source")->AddComponent<CommonProperty>();
    source->properties = {{"a", "1"}, {"a", "2"}};
    // The pairs were assigned after the component had been added, and no map has been made from
    // them. The clone starts with the pairs in place and builds its own.
    EXPECT_EQ(source->Properties(), nullptr);
    const auto copy = SCommon::CloneGameObject(source->GetSceneObject())->GetComponent<CommonProperty>();
    EXPECT_THAT(copy->Properties(), testing::Pointee(ElementsAre(testing::Pair("a", "2"))));
}

TEST(Bezier, WeighsItsPointsAndExtrapolates) {
    const Vector3 a(0), b(64, 0, 0), c(0, 64, 0), d(0, 0, 64);
    // The parameter is not clamped: at 2 the weights are -1 and 2, which gives -64 and 128.
    EXPECT_EQ(Bezier::BezierCurve(b, c, 2), Vector3(-64, 128, 0));
    // At a quarter the weights are 9/16, 6/16 and 1/16. With 64 on a separate axis for each point,
    // the results are whole numbers and compare exactly.
    EXPECT_EQ(Bezier::BezierCurve(b, c, d, 0.25f), Vector3(36, 24, 4));
    // The cubic weights are 27, 27, 9 and 1 over 64. The first point is the origin and adds
    // nothing.
    EXPECT_EQ(Bezier::BezierCurve(a, b, c, d, 0.25f), Vector3(27, 9, 1));
}

} // namespace
} // namespace KVN
