/*
 * Checks when a load through the resource facade takes a reference to an asset and what gives it
 * back. The fixture fills the resources with a text and a template, and the tests load them as
 * copies, for an owner or through a binding, end that holder, and compare the asset's count before
 * and after. Timing is part of what is checked, so the steps between a destruction and a count
 * matter. The last tests cover the root path's event and a settings record loaded from the same
 * kind of resources.
 */
#include "core/settings/RegisterSetting.h"
#include "platform/engine/assets/TextAsset.h"
#include "resources/facade/AssetLoadRequest.h"
#include "support/content/ResourceTest.h"

#include <algorithm>

namespace {

using namespace KVN;
using namespace KVN::ResourceManagement;
using namespace testing;
using Engine::Ref;
using Engine::SceneObject;
using Engine::TextAsset;

constexpr const char* Note = "Assets/Note.txt";
constexpr const char* Toast = "Assets/Toast.prefab";

class ResourceFacade : public Testing::EngineTest {
protected:
    ResourceFacade() { Testing::InitResources({{Note, "note"}, {Toast, R"({"name": "Toast"})"}}); }

    // The found asset is used unchecked, so the path must be one that the manager knows. An asset
    // whose count fell to 0 must still be found, as several tests read that 0.
    static int References(std::string_view path) { return AssetManager::FindAsset(path)->references(); }
};

TEST_F(ResourceFacade, EachCopyOfATemplateOwnsOneReference) {
    Ref<SceneObject> viaCallback;
    ResourceMgr::LoadGameObjectAsync(
        Toast, [&](const std::string&, Ref<SceneObject> copy) { viaCallback = copy; }, true);
    const auto awaited = Await(ResourceMgr::LoadGameObjectAsync(Toast));
    const auto blocking = ResourceMgr::LoadGameObject(Toast);
    Step();
    int expected = 3;
    // The list copies the three handles, so the callback must have filled its own by now. The
    // count reads 3, 2 and 1 before the unloads, and 0 after the last.
    for (const auto& copy : {viaCallback, awaited, blocking}) {
        EXPECT_EQ(References(Toast), expected--);
        EXPECT_FALSE(copy->IsInert());
        ResourceMgr::Unload(copy);
        Step();
        ResourceMgr::UpdateImmediate();
    }
    EXPECT_EQ(References(Toast), 0);
}

TEST_F(ResourceFacade, ALoadRequestMakesOneCopy) {
    const auto owner = std::make_shared<int>();
    const auto request = AssetLoadRequest<SceneObject>::Get(Toast, owner);
    Await(Engine::RunRoutine(request.LoadAsync()));
    EXPECT_TRUE(request.Object());
    // The template itself is named Toast, so matching the suffixed name counts the copies alone.
    const auto isCopy = [](const auto& object) { return object->Name() == "Toast(Clone)"; };
    EXPECT_EQ(std::ranges::count_if(Engine::AllObjectsOfType<SceneObject>(), isCopy), 1);
    ResourceMgr::UnloadAssets(owner);
    EXPECT_EQ(References(Toast), 0);
}

TEST_F(ResourceFacade, AnotherTypeGivesNullAndTheCallbackStillRuns) {
    // Loaded as a text first, so that the next request meets the asset under another type.
    ResourceMgr::LoadResource<TextAsset>(Note);
    int calls = 0;
    // The weights tell the outcomes apart: 1 is one call with null, 2 would be two such calls, and
    // 10 one call with an object.
    ResourceMgr::LoadAsync<SceneObject>(nullptr, Note, [&](Ref<SceneObject> object) { calls += object ? 10 : 1; });
    EXPECT_EQ(calls, 1);
}

TEST_F(ResourceFacade, ADeadOwnerIsReleasedAtTheNextPassAsOftenAsItLoaded) {
    const auto owner = SceneObject::Create();
    ResourceMgr::Load<TextAsset>(owner, Note);
    ResourceMgr::Load<TextAsset>(owner, Note);
    ResourceMgr::Load<TextAsset>(ResourceMgr::GetOwner("named"), Note);
    Engine::DestroyImmediate(owner);
    Step(5, 1);
    // Two loads of the destroyed owner and one of the named owner still count here. The next step
    // takes both of the dead owner's at once, which leaves 1.
    EXPECT_EQ(References(Note), 3);
    Step();
    EXPECT_EQ(References(Note), 1);

    ResourceMgr::DestroyOwner("named");
    EXPECT_EQ(References(Note), 0);
    EXPECT_EQ(ResourceMgr::GetOwner("named", false), nullptr);
}

TEST_F(ResourceFacade, ABindingComponentReleasesAtOnceEvenUnderAnInactiveOwner) {
    const auto owner = SceneObject::Create();
    owner->SetActive(false);
    for (int load = 0; load < 2; ++load) {
        ResourceMgr::BindAsset(owner, ResourceMgr::LoadAsset<TextAsset>(Note), true);
    }
    // Two bindings share one child object, yet both references must go with it.
    EXPECT_EQ(owner->GetTransform()->ChildCount(), 1);
    Engine::DestroyImmediate(owner);
    // No step comes between the destruction and this count, unlike for the plain owner above.
    EXPECT_EQ(References(Note), 0);
}

TEST_F(ResourceFacade, OnlyANewRootPathIsAnnounced) {
    std::vector<std::string> announced;
    Listen(ResourceMgr::RootPathChanged, [&](const std::string& path) { announced.push_back(path); });
    // Setting the path already in force comes first: were it announced, the list below would have
    // two elements.
    ResourceMgr::SetRootPath(ResourceMgr::RootPath());
    ResourceMgr::SetRootPath("http://127.0.0.1/cdn");
    EXPECT_THAT(announced, ElementsAre("http://127.0.0.1/cdn"));
    EXPECT_EQ(ResourceMgr::RootPath(), "http://127.0.0.1/cdn");
}

struct BundledTuning : Settings::KVNProjectSetting<BundledTuning> {
    int Speed = 0;
};

using BundledSettings = Testing::EngineTest;

TEST_F(BundledSettings, ARecordLoadsFromItsBundleSurvivesSweepsAndCanBeReloaded) {
    Settings::RegisterSetting<BundledTuning>().Field("Speed", &BundledTuning::Speed);
    const std::string type = Reflect::TypeOf<BundledTuning>().FullName();
    Testing::InitResources({{Settings::SerializedUtils::GetSerializedPath<BundledTuning>(),
                             R"({"$type": ")" + type + R"(", "Speed": 7})"}});
    const auto record = Settings::ProjectSettings::Get<BundledTuning>();
    ResourceMgr::Collect();
    EXPECT_EQ(record->Speed, 7);
    // Changed in memory, so that a 7 after the reload cannot be this same value read back.
    record->Speed = 1;
    EXPECT_EQ(BundledTuning::Reload()->Speed, 7);
}

} // namespace
