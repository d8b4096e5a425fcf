#include "platform/engine/Transform.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/Renderer.h"
#include "platform/render/Rendering.h"
#include "platform/render/Shader.h"
#include "support/draw/DrawTest.h"
#include "world/RegisterTypes.h"
#include "world/cityscene/CityGroundCtrl.h"
#include "world/cityscene/VolumeClouds.h"

namespace {

using namespace KVN::World;
using Engine::Color32;
using Testing::IsColor;

// Shows the mask as colours: hidden red, half open yellow, open green; everything green once the mask is off.
constexpr std::string_view GroundShader = R"(@shader Test/CityGround
@pass
@fragment
uniform sampler2D _ExploredMask;
void main() {
#ifdef ExploredMask_OFF
    Output(vec4(0.0, 1.0, 0.0, 1.0));
#else
    vec4 mask = texture(_ExploredMask, uv0);
    Output(vec4(mask.r, 1.0 - mask.g, 0.0, 1.0));
#endif
}
)";

// Lifts each layer by its height and tints it by its number.
constexpr std::string_view CloudShader = R"(@shader Test/Clouds
@pass
@vertex
uniform float _Height2[64];
uniform float _MeshID[64];
out float layer;
void main() {
    layer = _MeshID[gl_InstanceID];
    Place(inPosition + vec3(0.0, _Height2[gl_InstanceID], 0.0));
}
@fragment
in float layer;
void main() { Output(vec4(layer / 3.0, 1.0 - layer / 3.0, 1.0, 1.0)); }
)";

class CityScene : public Testing::DrawTest {
protected:
    CityScene() {
        RegisterTypes();
        Hooks::IsDebug = [this] { return m_Debug; };
        const auto camera = Spawn<Engine::Camera>();
        camera->Orthographic = true;
        camera->OrthographicSize = 50;
        camera->BackgroundColor = Engine::Color::Blue();
        camera->GetTransform()->SetPosition({50, 50, -10});
    }
    ~CityScene() override {
        Hooks::IsDebug = nullptr;
        Engine::Shader::DisableGlobalKeyword("ExploredMask_ON");
        Engine::Shader::DisableGlobalKeyword("ExploredMask_OFF");
    }

    // A 96 × 96 ground square from (2, 2), each mask pixel 3 units wide, and nine areas of 10 × 10 pixels in three
    // rows, area 0 at the bottom left.
    Engine::Ref<CityGroundCtrl> MakeGround() {
        const auto object = Engine::SceneObject::Create();
        object->AddComponent<Engine::MeshFilter>()->SharedMesh = Engine::Mesh::CreateQuad({2, 2, 96, 96});
        object->AddComponent<Engine::MeshRenderer>()->SetSharedMaterial(
            Engine::Material::Create(Engine::Shader::Create(GroundShader)));
        const auto ground = object->AddComponent<CityGroundCtrl>();
        for (int area = 0; area < 9; ++area) {
            ground->CityAreas.push_back({1 + 10 * (area % 3), 1 + 10 * (area / 3), 10, 10});
            ground->UVCenters.push_back({(6 + 10 * (area % 3)) / 32.0f, (6 + 10 * (area / 3)) / 32.0f});
        }
        return ground;
    }

    static Color32 MaskAt(const CityGroundCtrl& ground, int x, int y) { return ground.Pixels()[x + 32 * y]; }
    // The colour of the pixel at the middle of an area.
    static Color32 AreaColor(const CityGroundCtrl& ground, int area) {
        return MaskAt(ground, 5 + 10 * (area % 3), 5 + 10 * (area / 3));
    }
    // The screen pixel over mask pixel (x, y); the camera sees 100 units over 240 pixels, from x = 50 − 66.7.
    static Color32 ScreenAt(int x, int y) {
        return PixelAt(int((2 + 3 * (x + 0.5f) + 16.667f) * 2.4f), int((2 + 3 * (y + 0.5f)) * 2.4f));
    }
    static Engine::PropertyBlock BlockOf(const CityGroundCtrl& ground) {
        Engine::PropertyBlock block;
        ground.GetComponent<Engine::MeshRenderer>()->GetPropertyBlock(block);
        return block;
    }

    bool m_Debug = false;
};

TEST_F(CityScene, InitShowsTheExploredAreasOpenAndTheRestHidden) {
    const auto ground = MakeGround();
    ground->Init(3);
    EXPECT_TRUE(Engine::Shader::IsGlobalKeywordEnabled("ExploredMask_ON"));
    EXPECT_FALSE(Engine::Shader::IsGlobalKeywordEnabled("ExploredMask_OFF"));
    for (int area = 0; area < 9; ++area) {
        EXPECT_EQ(AreaColor(*ground, area), area <= 3 ? CityGroundCtrl::Open : CityGroundCtrl::Hidden) << area;
    }
    // Pixels in no area keep the open colour; the renderer has the mask.
    EXPECT_EQ(MaskAt(*ground, 31, 31), CityGroundCtrl::Open);
    EXPECT_EQ(BlockOf(*ground).GetTexture("_ExploredMask"), ground->m_Tex);
    EXPECT_EQ(ground->m_Tex->GetPixels(), ground->Pixels());

    // Once it has succeeded, Init changes nothing.
    ground->Init(8);
    EXPECT_EQ(AreaColor(*ground, 8), CityGroundCtrl::Hidden);
    EXPECT_FALSE(Engine::Shader::IsGlobalKeywordEnabled("ExploredMask_OFF"));

    ground->ResetArea();
    EXPECT_EQ(ground->m_Tex->GetPixels(), std::vector<Color32>(32 * 32, CityGroundCtrl::Hidden));
}

TEST_F(CityScene, AnIndexOutsideTheAreasHidesEverythingAndLeavesInitToBeCalledAgain) {
    for (const int index : {9, -1}) {
        const auto ground = MakeGround();
        ground->Init(index);
        EXPECT_EQ(ground->m_Tex->GetPixels(), std::vector<Color32>(32 * 32, CityGroundCtrl::Hidden)) << index;
        ground->Init(2);
        EXPECT_EQ(AreaColor(*ground, 2), CityGroundCtrl::Open) << index;
        EXPECT_EQ(AreaColor(*ground, 3), CityGroundCtrl::Hidden) << index;
    }
    // With every area explored the mask is switched off.
    const auto ground = MakeGround();
    ground->Init(8);
    EXPECT_TRUE(Engine::Shader::IsGlobalKeywordEnabled("ExploredMask_OFF"));
    EXPECT_FALSE(Engine::Shader::IsGlobalKeywordEnabled("ExploredMask_ON"));
}

TEST_F(CityScene, AnOpenedAreaIsHalfOpenForTheRevealAndThenOpen) {
    const auto ground = MakeGround();
    ground->Init(3);
    Step();
    SavePicture("ground-before");
    EXPECT_THAT(ScreenAt(15, 15), IsColor(255, 0, 0));
    EXPECT_THAT(ScreenAt(5, 5), IsColor(0, 255, 0));

    ground->OpenArea(4);
    EXPECT_EQ(AreaColor(*ground, 4), CityGroundCtrl::HalfOpen);
    EXPECT_EQ(BlockOf(*ground).GetVector("_UVPos"), Engine::Vector4(16 / 32.0f, 16 / 32.0f, 0, 0));
    Step(5, 1);
    SavePicture("ground-during");
    EXPECT_THAT(ScreenAt(15, 15), IsColor(255, 255, 0));
    EXPECT_FLOAT_EQ(BlockOf(*ground).GetFloat("_UpdataTime"), 5);
    EXPECT_EQ(ground->CurrentArea(), 4);

    Step(4, 1);
    EXPECT_EQ(AreaColor(*ground, 4), CityGroundCtrl::HalfOpen);
    EXPECT_FLOAT_EQ(BlockOf(*ground).GetFloat("_UpdataTime"), 9);
    Step(1, 1);
    SavePicture("ground-after");
    EXPECT_THAT(ScreenAt(15, 15), IsColor(0, 255, 0));
    EXPECT_EQ(AreaColor(*ground, 4), CityGroundCtrl::Open);
    EXPECT_FLOAT_EQ(BlockOf(*ground).GetFloat("_UpdataTime"), 0);
    EXPECT_EQ(ground->CurrentArea(), -1);
    // The other areas are as they were.
    EXPECT_EQ(AreaColor(*ground, 5), CityGroundCtrl::Hidden);
    EXPECT_EQ(AreaColor(*ground, 3), CityGroundCtrl::Open);
    Step();
    EXPECT_EQ(AreaColor(*ground, 5), CityGroundCtrl::Hidden);

    // Opening the last area switches the mask off.
    ground->OpenArea(12);
    EXPECT_EQ(AreaColor(*ground, 8), CityGroundCtrl::HalfOpen);
    EXPECT_TRUE(Engine::Shader::IsGlobalKeywordEnabled("ExploredMask_OFF"));
    Step();
    SavePicture("ground-all-explored");
    EXPECT_EQ(CountPixels({50, 10, 220, 220}, IsColor(0, 255, 0)), 220 * 220);
    EXPECT_THAT(Errors(), ::testing::IsEmpty());
}

TEST_F(CityScene, WithTheDebugSwitchTwoOpenedAreasFinishOnTheNextFrame) {
    m_Debug = true;
    const auto ground = MakeGround();
    ground->Init(3);
    ground->OpenArea(4);
    ground->OpenArea(5);
    ground->OpenArea(4);
    EXPECT_EQ(AreaColor(*ground, 5), CityGroundCtrl::HalfOpen);
    Step();
    EXPECT_EQ(AreaColor(*ground, 4), CityGroundCtrl::Open);
    EXPECT_EQ(AreaColor(*ground, 5), CityGroundCtrl::Open);
    EXPECT_EQ(AreaColor(*ground, 6), CityGroundCtrl::Hidden);
    EXPECT_EQ(ground->CurrentArea(), 5);
    EXPECT_FLOAT_EQ(BlockOf(*ground).GetFloat("_UpdataTime"), 0);
}

TEST_F(CityScene, AreasThatDoNotExistOrReachPastTheMaskAreIgnoredOrCut) {
    // Before Init there are no pixels to paint.
    auto ground = MakeGround();
    ground->OpenArea(2);
    ground->ResetArea();
    Step();
    EXPECT_TRUE(ground->Pixels().empty());
    EXPECT_EQ(ground->m_Tex, nullptr);

    // Two areas, one of them hanging over the mask's corner, and a single centre.
    ground = MakeGround();
    ground->CityAreas = {{0, 0, 4, 4}, {28, -3, 10, 6}};
    ground->UVCenters = {{0.1f, 0.1f}};
    ground->Init(0);
    EXPECT_EQ(MaskAt(*ground, 29, 0), CityGroundCtrl::Hidden);
    EXPECT_EQ(MaskAt(*ground, 31, 2), CityGroundCtrl::Hidden);
    EXPECT_EQ(MaskAt(*ground, 27, 0), CityGroundCtrl::Open);
    EXPECT_EQ(MaskAt(*ground, 31, 3), CityGroundCtrl::Open);

    ground->OpenArea(1);
    EXPECT_EQ(MaskAt(*ground, 30, 1), CityGroundCtrl::HalfOpen);
    EXPECT_TRUE(Engine::Shader::IsGlobalKeywordEnabled("ExploredMask_OFF"));
    // Area 1 has no centre of its own, so the effect stays where it was.
    EXPECT_FALSE(BlockOf(*ground).HasProperty("_UVPos"));
    // An area beyond the list paints nothing; the reveal still runs to its end.
    ground->OpenArea(7);
    StepFor(11, 1);
    EXPECT_EQ(MaskAt(*ground, 30, 1), CityGroundCtrl::Open);
    std::vector<Color32> expected(32 * 32, CityGroundCtrl::Open);
    EXPECT_EQ(ground->Pixels(), expected);
    EXPECT_THAT(Errors(), ::testing::IsEmpty());
}

class Clouds : public CityScene {
protected:
    // A 20 × 5 sheet scaled by 2 and lifted by 1.25 per layer (2.5 on screen), so that the layers stack without gaps.
    Engine::Ref<VolumeClouds> MakeClouds() {
        const auto object = Engine::SceneObject::Create();
        object->AddComponent<Engine::MeshFilter>()->SharedMesh = Engine::Mesh::CreateQuad({-10, 0, 20, 1.25f});
        object->AddComponent<Engine::MeshRenderer>()->SetSharedMaterial(
            Engine::Material::Create(Engine::Shader::Create(CloudShader)));
        object->GetTransform()->SetPosition({50, 40, 30});
        object->GetTransform()->SetLocalScale({2, 2, 2});
        return object->AddComponent<VolumeClouds>();
    }
};

TEST_F(Clouds, FourLayersAreOneInstancedDrawWithTheirOwnHeightsAndThresholds) {
    const auto clouds = MakeClouds();
    Step();
    EXPECT_FALSE(clouds->GetComponent<Engine::MeshRenderer>()->Enabled());
    EXPECT_EQ(Engine::Rendering::Statistics().DrawCalls, 1);
    EXPECT_EQ(clouds->Matrices().size(), 4u);
    EXPECT_FLOAT_EQ(clouds->offset, 0.1075f);
    const auto floats = [&](const char* name) { return clouds->Properties().FindProperty(name)->Numbers; };
    EXPECT_EQ(floats("_Height2"), (std::vector<float>{0, 0.1075f, 0.215f, 0.3225f}));
    EXPECT_EQ(floats("_AlphaClipThreshold"), (std::vector<float>{0, 0.19f, 0.38f, 0.57f}));
    EXPECT_EQ(floats("_MeshID"), (std::vector<float>{0, 1, 2, 3}));

    // The picture: each layer stacked on the last, its own tint.
    clouds->cloudHgiht = 5;
    Step();
    SavePicture("clouds");
    EXPECT_EQ(Engine::Rendering::Statistics().DrawCalls, 1);
    for (int layer = 0; layer < 4; ++layer) {
        const int y = int((40 + 2.5f * float(layer) + 1.25f) * 2.4f);
        EXPECT_THAT(PixelAt(160, y), IsColor(85 * layer, 255 - 85 * layer, 255, 4)) << layer;
    }
    EXPECT_THAT(PixelAt(160, int(51 * 2.4f)), IsColor(0, 0, 255));
    EXPECT_THAT(Errors(), ::testing::IsEmpty());
}

TEST_F(Clouds, LayersFollowPositionAndScaleButNotRotation) {
    const auto clouds = MakeClouds();
    Step();
    const Engine::Matrix4 before = clouds->Matrices().front();
    clouds->GetTransform()->SetEulerAngles({0, 30, 10});
    Step();
    EXPECT_EQ(clouds->Matrices().front(), before);
    for (const auto& matrix : clouds->Matrices()) {
        EXPECT_EQ(matrix, before);
    }
    // The sheet is turned 135 degrees about the vertical: its x axis points to the left and towards the viewer (-z).
    EXPECT_NEAR(before[0][0], -2 * std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(before[0][2], -2 * std::sqrt(0.5f), 1e-5f);

    clouds->GetTransform()->SetPosition({10, 20, 30});
    clouds->GetTransform()->SetLocalScale({3, 3, 3});
    Step();
    EXPECT_EQ(clouds->Matrices().front(),
              Engine::Math::Compose({10, 20, 30}, Engine::Math::AngleAxis(135, Engine::Math::Up), {3, 3, 3}));
}

TEST_F(Clouds, BelowOneLayerNothingIsBuiltOrDrawn) {
    for (const int layers : {0, -3}) {
        const auto clouds = MakeClouds();
        clouds->drawLayer = layers;
        Step();
        EXPECT_TRUE(clouds->Matrices().empty()) << layers;
        EXPECT_FALSE(clouds->Properties().HasProperty("_Height2")) << layers;
        EXPECT_EQ(Engine::Rendering::Statistics().DrawCalls, 0) << layers;
        Engine::Destroy(clouds->GetSceneObject());
        Step();
    }
    EXPECT_THAT(Errors(), ::testing::IsEmpty());
}

} // namespace
