/*
 * Checks how MergeUIRender gathers the graphics below it into one mesh, when it rebuilds that
 * mesh, and when a graphic goes back to being drawn by the canvas. Tests add graphics under
 * m_Render, let frames pass, and then read the vertex count of the shared mesh or the state of its
 * renderer. The last test covers MergeUIMgr, which puts the textures of registered atlases into
 * materials.
 */
#include "platform/engine/assets/Instantiate.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/render/Sprite.h"
#include "support/ui/UITest.h"
#include "ui/RegisterTypes.h"
#include "ui/widgets/merge/MergeGraphic.h"
#include "ui/widgets/merge/MergeUIMgr.h"
#include "ui/widgets/merge/MergeUIRender.h"

namespace {

using namespace Engine;
using namespace KVN::MergeUI;

class Merge : public Testing::UITest {
protected:
    Ref<MergeImage> Add(Transform* parent = nullptr) {
        return Make<MergeImage>({0, 0, 10, 10}, parent ? parent : m_Render->GetTransform().Get());
    }
    static int VerticesOf(const Ref<MergeUIRender>& render) {
        return render->GetComponent<MeshFilter>()->SharedMesh->VertexCount();
    }

    const Ref<MergeUIRender> m_Render =
        MakeRect("Merged", {0, 0, 400, 400})->GetSceneObject()->AddComponent<MergeUIRender>();
};

TEST_F(Merge, LateGraphicsTakeTheirPlaceInTheHierarchysOrder) {
    const auto first = Add(), last = Add();
    Step(2);
    const auto middle = Add();
    const auto child = Add(middle->GetTransform());
    middle->GetTransform()->SetSiblingIndex(1);
    Step(2);
    // A parent comes before its child, and siblings follow their index, not the time they were
    // added.
    EXPECT_THAT(m_Render->Graphics, testing::ElementsAre(first, middle, child, last));
    EXPECT_TRUE(child->Path().ends_with("000100"));

    KVN::UI::RegisterTypes();
    const auto copy = Instantiate(m_Render, m_Canvas->GetTransform());
    Step(2);
    // The copy lists its own four graphics, and four vertices for each image make 16.
    EXPECT_EQ(copy->Graphics.size(), 4u);
    EXPECT_EQ(VerticesOf(copy), 16);
}

TEST_F(Merge, CombinesOnlyForRealChanges) {
    const auto image = Add();
    Step(3);
    const Ref<Mesh> combined = m_Render->GetComponent<MeshFilter>()->SharedMesh;
    const auto recombinesAfter = [&](float shift) {
        // Emptying the mesh by hand makes a rebuild visible: it has vertices again only if it was
        // combined anew. This relies on the rebuild filling the same Mesh object.
        combined->Clear();
        image->GetTransform()->SetLocalScale(Vector3(1 + shift, 1, 1));
        Step(2);
        return combined->VertexCount() > 0;
    };
    // 1 + 1e-6 is a different float from 1, so the scale does change, but by too little to count.
    EXPECT_FALSE(recombinesAfter(1e-6f));
    EXPECT_TRUE(recombinesAfter(1e-3f));

    image->SetEnabled(false);
    Step();
    // With no enabled graphic left, the renderer is switched off as well.
    EXPECT_FALSE(m_Render->GetComponent<MeshRenderer>()->Enabled());
    image->SetEnabled(true);
    Step();
    EXPECT_TRUE(m_Render->GetComponent<MeshRenderer>()->Enabled());
}

TEST_F(Merge, TheCanvasDrawsExactlyWhatNoRendererDoes) {
    const auto text = Make<MergeText>({0, 0, 100, 50}, m_Render->GetTransform());
    text->SetText("a");
    const auto isOnCanvas = [&] {
        Step(2);
        return !text->GetCanvasRenderer()->Vertices().empty();
    };
    EXPECT_FALSE(isOnCanvas());
    // The last of several changes within one frame decides; here the text ends up without a
    // renderer, and its vertices must leave the merged mesh.
    text->SetMergeUIRender(nullptr);
    text->SetMergeUIRender(m_Render);
    text->SetMergeUIRender(nullptr);
    EXPECT_TRUE(isOnCanvas());
    EXPECT_EQ(VerticesOf(m_Render), 0);
    text->SetMergeUIRender(m_Render);
    EXPECT_FALSE(isOnCanvas());
    // Destroys the component and not its object, so the text below it lives on and falls back to
    // the canvas.
    DestroyImmediate(m_Render);
    EXPECT_TRUE(isOnCanvas());
}

TEST_F(Merge, ALargeCombineGetsWideIndices) {
    const auto text = Make<MergeText>({0, 0, 4000, 4000}, m_Render->GetTransform());
    // Four vertices for each of 16400 letters make 65600, more than 16-bit indices can address.
    text->SetText(std::string(16400, 'i'));
    Step(2);
    EXPECT_GT(VerticesOf(m_Render), 65535);
    EXPECT_EQ(m_Render->GetComponent<MeshFilter>()->SharedMesh->GetIndexFormat(), IndexFormat::UInt32);
}

TEST_F(Merge, AConfiguredAtlasFeedsItsMaterial) {
    const auto material = Material::DefaultUI()->Copy();
    const auto setting = Create<MergeUISetting>();
    // An entry names the atlas, the material, the texture property and a sprite to look up in the
    // atlas. Both entries aim at the same property of the same material.
    setting->_objList = {{"UI/Hud.spriteatlas", "Hud.mat", "_Atlas", "dot"},
                         {"Bag.spriteatlas", "Hud.mat", "_Atlas", "x"}};
    MergeUIMgr::Init(true, setting, [=](const std::string& path) { return path == "Hud.mat" ? material : nullptr; });
    const auto registerAtlas = [](const char* name) {
        const auto sprite = Sprite::Create(Texture::Create(2, 2), {0, 0, 2, 2});
        sprite->SetName("dot");
        SpriteAtlas::Register(SpriteAtlas::Create(name, {sprite}));
        return sprite->GetTexture();
    };
    const auto texture = registerAtlas("Hud");
    registerAtlas("Other");
    registerAtlas("Bag");
    // Other has no entry and changes nothing. Bag lacks its sprite, so it is reported and the
    // texture from Hud stays in place.
    EXPECT_EQ(material->GetTexture("_Atlas"), texture);
    EXPECT_THAT(Errors(), testing::ElementsAre("[MergeUIAtlasLoader] atlas : Bag not contains sprite x, pls check"));

    // The manager is used through static calls, so the test ends by switching it off; the Hud
    // entry is then no longer found.
    MergeUIMgr::Init(false, nullptr, {});
    EXPECT_EQ(MergeUIMgr::CheckAtlas("Hud"), nullptr);
}

} // namespace
