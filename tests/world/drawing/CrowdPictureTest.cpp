#include "platform/engine/Transform.h"
#include "platform/entities/EntitiesGraphics.h"
#include "platform/entities/Transforms.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/Shader.h"
#include "platform/render/Texture.h"
#include "support/draw/DrawTest.h"
#include "world/RegisterTypes.h"
#include "world/vertexanim/EcsResourceMgr.h"
#include "world/vertexanim/Systems.h"
#include "world/vertexanim/VertexAnimationEntityGenerator.h"
#include "world/vertexanim/VertexAnimationShader.h"

namespace {

using namespace EcsVertexAnimation;
using namespace Engine::Entities;
using Engine::Color32;
using Testing::IsColor;

constexpr int CrowdSize = 8;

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

        m_World.CreateSystem<SystemAnimator>();
        m_World.CreateSystem<SystemAnimatorMaterialApply>();
        m_World.CreateSystem<LocalToWorldSystem>();
        m_World.CreateSystem<SystemRenderActive>();
        auto& graphics = m_World.CreateSystem<EntitiesGraphicsSystem>();
        graphics.AddOverride<DataMaterialAnimMapY>();
        graphics.AddOverride<DataMaterialBoundMin>();
        graphics.AddOverride<DataMaterialBoundMax>();
        Engine::FrameLoop::On(Engine::Phase::Update).Add([this] { m_World.Update(Engine::Time::DeltaTime()); });

        const auto texture = Engine::Texture::Create(3, 2);
        texture->SetFilter(Engine::TextureFilter::Point);
        // One row per frame, the first frame first.
        texture->SetPixels(std::vector<Color32>{
            {0, 0, 0, 255}, {0, 255, 0, 255}, {255, 0, 0, 255}, {0, 0, 0, 255}, {255, 255, 0, 255}, {255, 0, 0, 255}});
        const auto material =
            Engine::Material::Create(Engine::Shader::Create(std::string(VertexAnimationShaderSource)));
        material->SetTexture("_AnimMap", texture);
        const auto mesh = Engine::Mesh::Create();
        const Color32 white{255, 255, 255, 255};
        const std::vector<Engine::Vertex> vertices{{{0, 0, 0}, white, {}, {1.0f / 6, 0, 0, 0}},
                                                   {{0, 0, 0}, white, {}, {3.0f / 6, 0, 0, 0}},
                                                   {{0, 0, 0}, white, {}, {5.0f / 6, 0, 0, 0}}};
        mesh->Set(vertices, std::vector<uint32_t>{0, 1, 2});

        auto bake = Engine::Create<VertexAnimation::BakedAnimationData>();
        bake->animationInfo = {{"", "walk", 1.0f, true, 2, 0}};
        // Row centres of a two-row texture: a quarter and three quarters of the way.
        bake->materialInfos = {{"Body", {0, 0, 0}, {10, 10, 1}, 0.25f, 0.5f}};
        bake->animationStateInfo = {{"idle", 0, {}, {}, VertexAnimation::AnimationSpeedInfo{}}};
        auto data = Engine::Create<EcsBakedEntityTemplateData>();
        data->bakeData = bake;
        data->materials = {material};
        data->meshes = {mesh};
        data->objs = {{{0, 0, 0}, {1, 0, 0, 0}, 1, 0, 0, "Body", true}};
        Entity root;
        VertexAnimationEntityGenerator::GenerateTemplateByArche(*data, m_World, root);
        for (int i = 0; i < CrowdSize; ++i) {
            m_Crowd.push_back(m_World.Instantiate(root));
            m_World.SetComponent(m_Crowd.back(), LocalTransform{{12.0f * float(i), 20, 0}, 1, {1, 0, 0, 0}});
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
    std::vector<Entity> m_Crowd;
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
    for (const Entity e : m_Crowd) {
        m_World.SetComponentEnabled<DataActive>(e, false);
    }
    Step();
    EXPECT_EQ(CountPixels({0, 0, 320, 240}, IsColor(255, 255, 255)), 0);
}

} // namespace
