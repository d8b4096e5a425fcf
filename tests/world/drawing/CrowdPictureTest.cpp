#include "base/codec/Json.h"
#include "core/update/FrameUpdateRegistry.h"
#include "platform/engine/Transform.h"
#include "platform/entities/EntitiesGraphics.h"
#include "platform/entities/Transforms.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/Shader.h"
#include "platform/render/Texture.h"
#include "support/content/ResourceTest.h"
#include "support/draw/DrawTest.h"
#include "world/RegisterTypes.h"
#include "world/vertexanim/EcsResourceMgr.h"
#include "world/vertexanim/Fixtures.h"
#include "world/vertexanim/Systems.h"
#include "world/vertexanim/VertexAnimationEntity.h"
#include "world/vertexanim/VertexAnimationEntityGenerator.h"
#include "world/vertexanim/VertexAnimationShader.h"

namespace {

using namespace EcsVertexAnimation;
using namespace Engine::Entities;
using Engine::Color32;
using Testing::IsColor;

constexpr int CrowdSize = 8;
constexpr const char* TroopPath = "Assets/Troops/Soldier.asset";

// A triangle baked in two frames of a one-second clip: the lower-left half of a 10 × 10 square at its start and the
// lower-right half at its end. Each vertex reads its own column of the texture.
class CrowdPicture : public Testing::DrawTest {
protected:
    CrowdPicture() {
        KVN::World::RegisterTypes();
        VertexAnimMgr::Init(nullptr);
        const auto camera = Spawn<Engine::Camera>();
        camera->Orthographic = true;
        camera->OrthographicSize = 50;
        camera->BackgroundColor = Engine::Color::Blue();
        camera->GetTransform()->SetPosition({50, 50, -10});

        Testing::AddAnimationSystems(m_World, true);
        Listen(Engine::FrameLoop::On(Engine::Phase::Update), [this] {
            KVN::FrameUpdateRegistry::Update(Engine::Time::DeltaTime());
            m_World.Update(Engine::Time::DeltaTime());
        });

        // The soldier comes from a bundle: its shader, its baked animation texture, material, mesh, baked data and
        // template.
        const auto texture = Engine::Texture::Create(3, 2);
        // One row per frame, the first frame first.
        texture->SetPixels(std::vector<Color32>{
            {0, 0, 0, 255}, {0, 255, 0, 255}, {255, 0, 0, 255}, {0, 0, 0, 255}, {255, 255, 0, 255}, {255, 0, 0, 255}});
        auto bake = Engine::Create<VertexAnimation::BakedAnimationData>();
        bake->animationInfo = {{"", "walk", 1.0f, true, 2, 0}};
        // Row centres of a two-row texture: a quarter and three quarters of the way.
        bake->materialInfos = {{"Body", {0, 0, 0}, {10, 10, 1}, 0.25f, 0.5f}};
        bake->animationStateInfo = {{"idle", 0, {}, {}, VertexAnimation::AnimationSpeedInfo{}}};
        Base::Value bakeJson = Reflect::Save(*bake);
        bakeJson.AsMap()["$type"] = "VertexAnimation.BakedAnimationData";
        Testing::InitResources({
            {"Assets/Troops/VertexAnimation.shader", std::string(VertexAnimationShaderSource)},
            {"Assets/Troops/SoldierAnim.png", std::string(Base::AsText(texture->EncodePng()))},
            {"Assets/Troops/SoldierAnim.png.import", R"({"Filter": "Point"})"},
            {"Assets/Troops/Soldier.mat", R"({"Shader": "Assets/Troops/VertexAnimation.shader",
                                              "Textures": {"_AnimMap": "Assets/Troops/SoldierAnim.png"}})"},
            // Each vertex reads its own column of the texture.
            {"Assets/Troops/Soldier.mesh", R"({"Vertices": [{"UV1": [0.1667, 0, 0, 0]}, {"UV1": [0.5, 0, 0, 0]},
                                                            {"UV1": [0.8333, 0, 0, 0]}], "Indices": [0, 1, 2]})"},
            {"Assets/Troops/SoldierBake.asset", Base::Json::Write(bakeJson)},
            {TroopPath, R"({"$type": "EcsVertexAnimation.EcsBakedEntityTemplateData",
                "bakeData": "Assets/Troops/SoldierBake.asset", "materials": ["Assets/Troops/Soldier.mat"],
                "meshes": ["Assets/Troops/Soldier.mesh"],
                "objs": [{"meshIndex": 0, "materialIndex": 0, "meshRenderName": "Body"}]})"},
        });
        for (int i = 0; i < CrowdSize; ++i) {
            m_Crowd.push_back(std::make_unique<VertexAnimationEntity>());
            m_Crowd.back()->Load(TroopPath, m_World);
            m_Crowd.back()->SetScale(1);
            m_Crowd.back()->SetRotation({1, 0, 0, 0});
            m_Crowd.back()->SetPosition({12.0f * float(i), 20, 0});
        }
    }
    ~CrowdPicture() override { VertexAnimMgr::DeInit(); }

    // Screen pixel of a point in soldier i's own square.
    static Color32 At(int soldier, float x, float y) {
        const float worldX = 12.0f * float(soldier) + x;
        // The camera sees 100 units over 240 pixels, from x = 50 − 66.7 and y = 0.
        return PixelAt(int((worldX + 16.667f) * 2.4f), int((20 + y) * 2.4f));
    }

    World m_World;
    std::vector<std::unique_ptr<VertexAnimationEntity>> m_Crowd;
};

TEST_F(CrowdPicture, ACrowdDrawsInOneCallAndChangesPoseAsItsClipPlays) {
    Step(1, 0.01);
    SavePicture("crowd-start");
    EXPECT_EQ(m_World.GetSystem<EntitiesGraphicsSystem>()->DrawCalls(), 1);
    for (int i = 0; i < CrowdSize; ++i) {
        EXPECT_THAT(At(i, 2, 5), IsColor(255, 255, 255)) << i;
        EXPECT_THAT(At(i, 8, 3), IsColor(0, 0, 255)) << i;
    }

    // Near the clip's end the row of the last frame is sampled.
    Step(1, 0.9);
    SavePicture("crowd-end");
    for (int i = 0; i < CrowdSize; ++i) {
        EXPECT_THAT(At(i, 2, 5), IsColor(0, 0, 255)) << i;
        EXPECT_THAT(At(i, 8, 3), IsColor(255, 255, 255)) << i;
    }

    // Hiding every root blanks the picture.
    for (const auto& soldier : m_Crowd) {
        soldier->SetActive(false);
    }
    Step();
    EXPECT_EQ(CountPixels({0, 0, 320, 240}, IsColor(255, 255, 255)), 0);

    // With every handle gone, the template goes at the next frame.
    for (const auto& soldier : m_Crowd) {
        soldier->Destroy(TroopPath);
    }
    Step();
    EXPECT_FALSE(TroopCore::EcsResourceMgr::HasTemplate(TroopPath));
    EXPECT_EQ(m_World.EntityCount(), 0);
    EXPECT_THAT(Errors(), ::testing::IsEmpty());
}

} // namespace
