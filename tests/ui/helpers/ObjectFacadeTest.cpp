/*
 * Checks how a facade over scene objects behaves at its edges: calls on a destroyed object, a
 * trigger that changes its shape, and a link between two components that is set, kept and cleared.
 * Real objects and components are made on the test's stage, changed through the facade, and then
 * read back directly.
 */
#include "platform/engine/Collider.h"
#include "support/ui/UITest.h"
#include "ui/helpers/EngineGameObjectWrap.h"
#include "ui/widgets/events/EventTriggerListener.h"
#include "ui/widgets/events/ScrollRectFilter.h"

namespace KVN {
namespace {

using Engine::SceneObject;
using Engine::Vector3;
using testing::ElementsAre;
using Wrap = Utils::EngineGameObjectWrap;
using ObjectFacade = Testing::UITest;

TEST_F(ObjectFacade, ToleratesMissingTargetsAndSwitchesTriggerShapes) {
    const SceneObjectRef root = SceneObject::Create("Root");
    const SceneObjectRef gone = SceneObject::Create("Gone");
    // The reference outlives its object. The calls below must survive that, and the forward
    // direction falls back to the z axis.
    Engine::DestroyImmediate(gone);
    Wrap::SetPosition(gone, 1, 2, 3);
    Wrap::PauseAudio(gone, true);
    EXPECT_EQ(Wrap::GetForward(gone), Vector3(0, 0, 1));

    std::vector<std::string> entered;
    Wrap::SetOnTriggerEnter(root, [&](const SceneObjectRef& other) { entered.push_back(other->Name()); });
    Wrap::SetTriggerBoxColliderSize(root, 1, 1, 1);
    // The capsule takes the place of the box. A box one wide reaches 0.5 from the centre, while a
    // radius of 3 reaches the visitor at x = 3, so the entry shows that the capsule is the shape
    // at work.
    Wrap::SetTriggerCapsuleColliderRadiusHeight(root, 3, 6);
    const SceneObjectRef visitor = SceneObject::Create("Visitor");
    visitor->AddComponent<Engine::BoxCollider>();
    Wrap::SetPosition(visitor, 3, 0, 0);
    Step(5);
    EXPECT_THAT(entered, ElementsAre("Visitor"));
    EXPECT_FALSE(root->GetComponent<Engine::BoxCollider>());
}

TEST_F(ObjectFacade, LinksAListenerToAFilterAndClearsTheLink) {
    const auto listener = Make<EventTriggerListener>();
    const auto filter = Make<ScrollRectFilter>();
    Wrap::SetEventTriggerInScrollRectFilter(listener->GetSceneObject(), filter->GetSceneObject());
    // A null filter object leaves the link as it was, while an object without a filter, as below,
    // clears it.
    Wrap::SetEventTriggerInScrollRectFilter(listener->GetSceneObject(), nullptr);
    EXPECT_EQ(listener->SRFilter, filter);
    Wrap::SetEventTriggerInScrollRectFilter(listener->GetSceneObject(), SceneObject::Create());
    EXPECT_FALSE(listener->SRFilter);
}

} // namespace
} // namespace KVN
