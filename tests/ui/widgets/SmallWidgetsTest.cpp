/*
 * Drives small UI components with simulated clicks and frame steps, then checks the state they
 * leave in the scene. Objects come from test layouts or are built by hand, and most checks compare
 * the names of the active children, because folding a list or a section means switching child
 * objects on and off. The fixture registers the UI types in its constructor, ahead of the layouts
 * and components that a test body creates.
 */
#include "Layouts.h"
#include "platform/render/Material.h"
#include "platform/render/Texture.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/graphics/RawImage.h"
#include "support/ui/UITest.h"
#include "ui/RegisterTypes.h"
#include "ui/widgets/small/FoldOuts.h"
#include "ui/widgets/small/Markers.h"
#include "ui/widgets/small/UiParticlePost.h"

namespace {

using namespace Engine;
using testing::IsEmpty;

class SmallWidgets : public Testing::UITest {
protected:
    SmallWidgets() { KVN::UI::RegisterTypes(); }

    // Joins the names of the active children in sibling order with a space after each, so that one
    // string comparison also catches a child that should have been hidden.
    static std::string ActiveChildren(SceneObject* object) {
        std::string names;
        for (const Transform* child : object->GetTransform()->ChildView()) {
            names += child->GetSceneObject()->ActiveSelf() ? child->Name() + " " : "";
        }
        return names;
    }
};

TEST_F(SmallWidgets, EachClickFoldsTheListAndTurnsTheArrowUnlessACoverTakesIt) {
    const auto button = Load(Testing::Layouts::FoldOutButton);
    const auto arrow = button->GetTransform()->Find("IconArrow");
    const auto cover = Make<TouchIgnore>({0, 0, 1280, 720});
    // The cover spans the canvas but lets these three clicks through: open, closed, open. Once its
    // isEnable is false, the fourth click changes nothing and the list stays open.
    for (const bool shown : {true, false, true}) {
        Click(button);
        EXPECT_EQ(ActiveChildren(button), shown ? "IconArrow List " : "IconArrow ");
        EXPECT_NEAR(arrow->Up().y, shown ? -1 : 1, 1e-5);
    }
    cover->isEnable = false;
    Click(button);
    EXPECT_EQ(ActiveChildren(button), "IconArrow List ");
}

TEST_F(SmallWidgets, AnAccordionHasAtMostOneSectionOpen) {
    const auto accordion = Load(Testing::Layouts::Accordion);
    Step();
    EXPECT_EQ(ActiveChildren(accordion), "Open0 Close1 List1 ");
    Click(accordion->GetTransform()->Find("Open0"));
    EXPECT_EQ(ActiveChildren(accordion), "Close0 List0 Open1 ");
    Click(accordion->GetTransform()->Find("Close0"));
    EXPECT_EQ(ActiveChildren(accordion), "Open0 Open1 ");
}

TEST_F(SmallWidgets, MissingPiecesAreSkipped) {
    const auto accordion = Load(Testing::Layouts::Accordion);
    // Index 7 lies beyond the sections, so none is opened by default. List1 has lost its entry in
    // listViews, so nothing hides it and it stays active.
    accordion->GetComponent<DropDownList>()->defaultListViewIndex = 7;
    accordion->GetComponent<DropDownList>()->listViews.pop_back();
    const auto bare = Make<Button>()->GetSceneObject();
    bare->AddComponent<BtnGiftController>();
    bare->AddComponent<BtnDropDown>();
    bare->AddComponent<UiParticlePost>();
    Click(bare);
    EXPECT_EQ(ActiveChildren(accordion), "Open0 Open1 List1 ");
    EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(SmallWidgets, ACaptureLivesWhileEnabledAndFeedsItsMaterial) {
    const auto post = m_Canvas->GetSceneObject()->AddComponent<UiParticlePost>();
    post->SetEnabled(false);
    post->Img = Make<RawImage>();
    const auto material = Material::DefaultUI()->Copy();
    post->Img->SetMaterial(material);
    // Only Spark is cloned: the null entry and the canvas that carries the component are passed
    // over. The component is off while its fields are filled in, so enabling it finds them
    // complete.
    post->DrawTargets = {MakeRect("Spark", {10, 20, 30, 30}), nullptr, m_Canvas->GetTransform()};
    post->SetEnabled(true);
    Step();
    EXPECT_EQ(ActiveChildren(SceneObject::Find("cacheCanvas")), "Spark(Clone) ");
    EXPECT_EQ(post->Img->GetTexture()->Width(), 1920);
    EXPECT_EQ(material->GetFloat("_IndensityY"), 0.89f);
    // A zero set during the capture does not reach the material, which keeps 0.89.
    post->StrengthY = 0;
    Step();
    EXPECT_EQ(material->GetFloat("_IndensityY"), 0.89f);

    post->SetEnabled(false);
    Step();
    EXPECT_FALSE(SceneObject::Find("cacheCanvas"));
    EXPECT_FALSE(SceneObject::Find("cacheCamera"));
    EXPECT_FALSE(post->Img->GetSceneObject()->ActiveSelf());
    EXPECT_EQ(RenderTexture::TemporariesInUse(), 0);
}

} // namespace
