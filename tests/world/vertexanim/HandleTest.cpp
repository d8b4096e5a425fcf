/*
 * Exercises spawned instances through the handle that owns them, from bundle text to entities in a
 * world. A load by path builds or reuses one template for that path, instantiates it and raises
 * the path's use count; destroying or superseding the handle lowers the count, and an unused
 * template goes on a later frame. Two fixtures feed these tests: one serves the soldier's files
 * directly, the other through a content server that can refuse or spoil them. The resource
 * manager's counts and templates are static, so each fixture pairs Init with DeInit.
 */
#include "world/vertexanim/VertexAnimationEntity.h"

#include "base/codec/Json.h"
#include "core/update/FrameUpdateRegistry.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/Transform.h"
#include "platform/entities/Transforms.h"
#include "resources/bundles/Bundle.h"
#include "support/content/ResourceTest.h"
#include "world/RegisterTypes.h"
#include "world/vertexanim/EcsResourceMgr.h"
#include "world/vertexanim/Fixtures.h"
#include "world/vertexanim/VertexAnimationEntityGenerator.h"

namespace {

using namespace EcsVertexAnimation;
using namespace Engine::Entities;
using ::testing::HasSubstr;
using TroopCore::EcsResourceMgr;

constexpr const char* TroopPath = "Assets/Troops/Soldier.asset";
// The same soldier under a second path, whose template is built apart from the first's.
constexpr const char* GuardPath = "Assets/Troops/Guard.asset";

// The soldier as files of a bundle: its baked data, two meshes and the template that names them.
Testing::AssetFiles SoldierFiles() {
    // Starts from the shared bake fixture, so the clips, states and the "Hand" bone the tests name
    // come from there. The saved value gets its type tag by hand, like the one the template below
    // spells out.
    Base::Value bake = Reflect::Save(*Testing::MakeBake());
    bake.AsMap()["$type"] = "VertexAnimation.BakedAnimationData";
    // One triangle, used for both meshes; its three vertices are what the crowd test counts to see
    // that the mesh really came out of the bundle.
    const std::string mesh =
        R"({"Vertices": [{}, {"Position": [0, 1, 0]}, {"Position": [1, 0, 0]}], "Indices": [0, 1, 2]})";
    // The node "Head" with scale 3 is what lifts an attached scale of 4 to 12 in the proxy test.
    const std::string soldier = R"({"$type": "EcsVertexAnimation.EcsBakedEntityTemplateData",
            "bakeData": "Assets/Troops/SoldierBake.asset", "materials": [null],
            "meshes": ["Assets/Troops/Body.mesh", "Assets/Troops/Weapon.mesh"],
            "objs": [{"meshIndex": 0, "materialIndex": 0, "meshRenderName": "Body"},
                     {"meshIndex": 1, "materialIndex": 0, "meshRenderName": "Weapon", "localPosition": [0, 1, 0]}],
            "nodes": [{"name": "Head", "pos": [0, 2, 0], "scale": 3}]})";
    return {
        {"Assets/Troops/SoldierBake.asset", Base::Json::Write(bake)},
        {"Assets/Troops/Body.mesh", mesh},
        {"Assets/Troops/Weapon.mesh", mesh},
        {TroopPath, soldier},
        {GuardPath, soldier},
    };
}

class Handles : public Testing::EngineTest {
protected:
    // Types are registered and the files are in place before any test can ask for a path.
    Handles() {
        KVN::World::RegisterTypes();
        Testing::InitResources(SoldierFiles());
        // Runs the frame update registry once in each Update phase, with that frame's delta time.
        Listen(Engine::FrameLoop::On(Engine::Phase::Update),
               [] { KVN::FrameUpdateRegistry::Update(Engine::Time::DeltaTime()); });
        VertexAnimMgr::Init(nullptr);
        // The only system this fixture adds itself: updating the world here refreshes matrices
        // without advancing animators.
        m_World.CreateSystem<LocalToWorldSystem>();
    }
    // The body of a destructor runs before members are destroyed, so the manager shuts down while
    // m_World still exists.
    ~Handles() override { VertexAnimMgr::DeInit(); }

    // Counts instances, not templates: after 20 loads the answer is 20 although the template root
    // exists in the same world.
    int32_t LiveRoots() { return m_World.GetQuery(World::Query().WithPresent<DataActive>()).CalculateEntityCount(); }

    World m_World;
};

TEST_F(Handles, ATemplateFromABundleSpawnsACrowdAndUnloadsOnceNoHandleHoldsIt) {
    std::vector<std::unique_ptr<VertexAnimationEntity>> crowd;
    for (int i = 0; i < 20; ++i) {
        crowd.push_back(std::make_unique<VertexAnimationEntity>());
        crowd.back()->Load(TroopPath, m_World);
    }
    EXPECT_EQ(LiveRoots(), 20);
    // One use for each handle, though all twenty share a single template.
    EXPECT_EQ(EcsResourceMgr::UseCount(TroopPath), 20);
    const Entity templateRoot = EcsResourceMgr::TemplateOf(TroopPath);
    ASSERT_TRUE(m_World.Exists(templateRoot));
    // In the linked group, entry 1 is the bone and entry 2 the first render child.
    EXPECT_EQ(
        m_World
            .GetComponent<RenderMeshArray>(m_World.GetComponent<Buffer<LinkedEntityGroup>>(crowd[0]->entity)[2].Value)
            .Data->Meshes[0]
            ->VertexCount(),
        3);

    // The handles themselves stay in the vector after giving back their instances, so the first
    // can load again below.
    for (auto& handle : crowd) {
        handle->Destroy(TroopPath);
    }
    // The last release only brings the count to 0; the template is dropped in the following frame,
    // so a path released and asked for again within a frame need not be rebuilt.
    EXPECT_TRUE(EcsResourceMgr::HasTemplate(TroopPath));
    Step();
    EXPECT_FALSE(EcsResourceMgr::HasTemplate(TroopPath));
    EXPECT_FALSE(m_World.Exists(templateRoot));
    // The root entity is gone by now and serves only as the key under which its blobs were
    // counted.
    EXPECT_EQ(VertexAnimationEntityGenerator::BlobCount(templateRoot), 0);
    EXPECT_EQ(m_World.EntityCount(), 0);
    EXPECT_THAT(Errors(), ::testing::IsEmpty());

    // A later load builds the template anew.
    crowd[0]->Load(TroopPath, m_World);
    EXPECT_TRUE(EcsResourceMgr::HasTemplate(TroopPath));
}

TEST_F(Handles, DestroyReleasesTheCountedPathAndANewLoadReplacesTheHeldInstance) {
    VertexAnimationEntity handle;
    handle.Load(TroopPath, m_World);
    const Entity first = handle.entity;
    // Loading over a held instance destroys the old one and gives back its use: 1 taken, 1 more
    // taken, 1 returned leaves 1.
    handle.Load(TroopPath, m_World);
    EXPECT_FALSE(m_World.Exists(first));
    EXPECT_EQ(EcsResourceMgr::UseCount(TroopPath), 1);
    // The handle releases the path it loaded, whatever path is passed, so the other path's count
    // neither rises nor falls below 0.
    handle.Destroy("Assets/Troops/Other.asset");
    EXPECT_EQ(EcsResourceMgr::UseCount(TroopPath), 0);
    EXPECT_EQ(EcsResourceMgr::UseCount("Assets/Troops/Other.asset"), 0);
    // A second Destroy finds nothing held and must not drive the count to -1.
    handle.Destroy(TroopPath);
    EXPECT_EQ(EcsResourceMgr::UseCount(TroopPath), 0);
}

TEST_F(Handles, AsynchronousLoadsArriveOnceAndSupersededOnesAreDestroyedOnArrival) {
    VertexAnimationEntity handle;
    // Each callback adds a different amount, so the sum tells which ones ran: 10 means the second
    // alone and once, 11 would mean the superseded one ran too.
    int arrivals = 0;
    handle.LoadAsync(TroopPath, m_World, [&] { ++arrivals; });
    handle.LoadAsync(TroopPath, m_World, [&] { arrivals += 10; });
    ASSERT_TRUE(StepUntil([&] { return handle.IsLoad(); }));
    // Further frames give the superseded load time to arrive, so that a stray callback or second
    // root would show.
    Step(3);
    EXPECT_EQ(arrivals, 10);
    EXPECT_EQ(LiveRoots(), 1);
    EXPECT_EQ(EcsResourceMgr::UseCount(TroopPath), 1);

    // Destroyed while loading: the instance goes on arrival and the count is as before.
    VertexAnimationEntity late;
    late.LoadAsync(TroopPath, m_World, [&] { arrivals += 100; });
    late.Destroy(TroopPath);
    Step(5);
    EXPECT_EQ(arrivals, 10);
    EXPECT_EQ(LiveRoots(), 1);
    // The remaining use and root belong to the first handle; the late one added a use and gave it
    // back.
    EXPECT_EQ(EcsResourceMgr::UseCount(TroopPath), 1);

    // A handle that ends before its instance arrives leaves nothing behind.
    auto gone = std::make_unique<VertexAnimationEntity>();
    gone->LoadAsync(TroopPath, m_World);
    // Ends the handle while its load is pending, so the arriving instance has no owner to go to.
    gone.reset();
    Step(5);
    EXPECT_EQ(LiveRoots(), 1);
}

TEST_F(Handles, HandlesAndTemplatesKeepToTheWorldTheyWereMadeIn) {
    VertexAnimationEntity handle;
    handle.Load(TroopPath, m_World);
    auto other = std::make_unique<World>("Other");
    const auto liveRoots = [](World& world) {
        return world.GetQuery(World::Query().WithPresent<DataActive>()).CalculateEntityCount();
    };

    // A load into the other world, superseded by one into this world: its instance is taken from the world it was
    // made in, and this world's instances stay.
    VertexAnimationEntity moved, orphan;
    moved.LoadAsync(GuardPath, *other);
    orphan.LoadAsync(GuardPath, *other);
    moved.Load(TroopPath, m_World);
    ASSERT_TRUE(StepUntil([&] { return orphan.IsLoad(); }));
    Step(1);
    // Only the orphan's instance is left there; the one loaded for the moved handle was destroyed
    // on being superseded.
    EXPECT_EQ(liveRoots(*other), 1);
    EXPECT_TRUE(m_World.Exists(handle.entity));
    EXPECT_TRUE(m_World.Exists(moved.entity));
    // The first handle's root and the moved handle's new one.
    EXPECT_EQ(liveRoots(m_World), 2);

    // A handle that outlives its world holds nothing, and giving it back touches no world.
    other.reset();
    // The handle still exists but its entity went with the world, so it reports nothing loaded and
    // reading a position throws.
    EXPECT_FALSE(orphan.IsLoad());
    EXPECT_THROW((void)orphan.Position(), EntityException);
    orphan.Destroy(GuardPath);

    // The path is built anew in the world that asks, not instantiated from the template of the world that is gone.
    VertexAnimationEntity guard;
    guard.Load(GuardPath, m_World);
    const Entity guardTemplate = EcsResourceMgr::TemplateOf(GuardPath);
    EXPECT_TRUE(m_World.Exists(guardTemplate));
    // Both paths carry the same text, yet templates are kept by path, not by content.
    EXPECT_NE(guardTemplate, EcsResourceMgr::TemplateOf(TroopPath));
    EXPECT_EQ(liveRoots(m_World), 3);
    // The two earlier uses of this path were returned, one by superseding the load and one by
    // Destroy, leaving the new handle's own.
    EXPECT_EQ(EcsResourceMgr::UseCount(GuardPath), 1);
}

TEST_F(Handles, APathThatDoesNotLoadIsNotCachedAndItsUseIsGivenBack) {
    VertexAnimationEntity handle;
    EXPECT_ANY_THROW(handle.Load("Assets/Troops/Missing.asset", m_World));
    EXPECT_FALSE(handle.IsLoad());
    // Clears what the blocking failure may have logged, so the error found below stems from the
    // asynchronous load.
    ClearLog();
    handle.LoadAsync("Assets/Troops/Missing.asset", m_World, [] { FAIL(); });
    Step(10);
    // A blocking load reports failure by throwing, an asynchronous one by this log message and no
    // callback. The test matches the text, so it changes together with the manager's message.
    EXPECT_TRUE(Logged(Engine::LogType::Error, "EceResourceMgr LoadAsync Error:"));
    EXPECT_EQ(EcsResourceMgr::UseCount("Assets/Troops/Missing.asset"), 0);
    EXPECT_FALSE(EcsResourceMgr::HasTemplate("Assets/Troops/Missing.asset"));
    // Tried again, not answered from a cached failure.
    EXPECT_ANY_THROW(handle.Load("Assets/Troops/Missing.asset", m_World));
}

TEST_F(Handles, ALoadThatResumesAfterDeInitEndsWithoutEffect) {
    VertexAnimationEntity handle;
    bool arrived = false;
    handle.LoadAsync(TroopPath, m_World, [&] { arrived = true; });
    // Shuts the manager down with the load still pending; when frames run on, neither template nor
    // instance may appear.
    VertexAnimMgr::DeInit();
    Step(10);
    EXPECT_FALSE(arrived);
    EXPECT_EQ(m_World.EntityCount(), 0);
    handle.Destroy(TroopPath);
    // Started again because the fixture's destructor shuts it down once more.
    VertexAnimMgr::Init(nullptr);
    EXPECT_EQ(EcsResourceMgr::UseCount(TroopPath), 0);
}

TEST_F(Handles, PlacementStoresWhatIsAskedAndFacesOnlyRealDirections) {
    VertexAnimationEntity handle;
    handle.Load(TroopPath, m_World);
    // A root is made with scale 0, so it gets a real one before its placement is checked.
    handle.SetScale(1);
    handle.SetRotation({1, 0, 0, 0});
    handle.SetPosition({5, 0, 5});
    m_World.Update(0);
    handle.SetPosition({2, 0, 1});
    m_World.Update(0);
    EXPECT_EQ(handle.Position(), Engine::Vector3(2, 0, 1));

    // A direction of length 10 must still give a unit rotation.
    handle.SetDirection({0, 0, 10});
    const Engine::Quaternion facing = handle.Rotation();
    EXPECT_NEAR(glm::length(glm::vec4(facing.x, facing.y, facing.z, facing.w)), 1.0f, 1e-5f);
    // Neither a zero vector nor a vertical one names a heading, so both leave the rotation as it
    // was.
    handle.SetDirection({0, 0, 0});
    handle.SetDirection({0, -3, 0});
    m_World.Update(0);
    // Compares the absolute dot product because a quaternion and its negative are the same
    // rotation.
    EXPECT_NEAR(std::fabs(glm::dot(handle.Rotation(), facing)), 1.0f, 1e-5f);
    // The handle stands at this very point, so the direction to it is zero and the facing stays.
    handle.LookAt({2, 0, 1});
    EXPECT_NEAR(std::fabs(glm::dot(handle.Rotation(), facing)), 1.0f, 1e-5f);
}

// A root is made with scale 0; the rotation set on it reads back before the game gives it a scale.
TEST_F(Handles, TheRotationOfARootOfScaleZeroReadsBackAsSet) {
    VertexAnimationEntity handle;
    handle.Load(TroopPath, m_World);
    ASSERT_EQ(handle.Scale(), 0.0f);
    const Engine::Quaternion turned(Engine::Vector3(0, 0.7f, 0));
    handle.SetRotation(turned);
    // Computes the matrix with scale 0, which holds no rotation to read back; the answer has to
    // come from the stored one.
    m_World.Update(0);
    EXPECT_NEAR(std::fabs(glm::dot(handle.Rotation(), turned)), 1.0f, 1e-5f);
    handle.SetScale(3);
    m_World.Update(0);
    EXPECT_NEAR(std::fabs(glm::dot(handle.Rotation(), turned)), 1.0f, 1e-5f);
}

TEST_F(Handles, AttachedProxiesTakeTheirScaleFromTheNodeAndTheRoot) {
    struct Case {
        const char* node;
        float rootScale;
        bool scaleWithParent;
        float expected;
    };
    // Every case attaches with scale 4. Scaling with the parent multiplies by the node's factor: 4
    // * 3 = 12 for "Head". Otherwise the root's scale is divided out: 4 / 2 = 2. An unknown node
    // counts as factor 1.
    const Case cases[] = {
        {"Hand", 2, true, 4},  // a bone: factor 1
        {"Hand", 2, false, 2}, // against the root's scale
        {"Hand", 0, false, 4}, // a root not yet scaled divides by nothing
        {"Head", 1, true, 12}, // a node: its own scale
        {"Nowhere", 2, false, 2},
    };
    for (const Case& c : cases) {
        VertexAnimationEntity handle;
        handle.Load(TroopPath, m_World);
        handle.SetScale(c.rootScale);
        const auto object = Engine::SceneObject::Create("Flag");
        handle.AttachTrans(object->GetTransform(), c.node, {0, 0, 0}, {1, 0, 0, 0}, 4, false, true, c.scaleWithParent);
        const auto proxies = m_World.GetQuery(World::Query().With<DataAttachObject>()).ToEntityArray();
        // Exactly one proxy also shows that the previous case left none behind.
        ASSERT_EQ(proxies.size(), 1u) << c.node;
        EXPECT_FLOAT_EQ(m_World.GetComponent<LocalTransform>(proxies[0]).Scale, c.expected) << c.node;
        // The object keeps the plain 4 it was attached with; node and root factors go into the
        // proxy alone.
        EXPECT_EQ(object->GetTransform()->LocalScale(), Engine::Vector3(4));
        // Attaching again moves nothing.
        handle.AttachTrans(object->GetTransform(), "Head", {0, 0, 0}, {1, 0, 0, 0}, 4, false, true, true);
        EXPECT_EQ(m_World.GetQuery(World::Query().With<DataAttachObject>()).CalculateEntityCount(), 1);
        // Detaches and destroys within the case, since the next one counts proxies in the same
        // world.
        handle.DeAttachTrans(object->GetTransform());
        handle.Destroy(TroopPath);
    }
}

TEST_F(Handles, AnimationControlsWriteTheRequestAndTheParameters) {
    VertexAnimationEntity handle;
    // Without an instance a parameter reads as -1, the same answer an unknown name gets below, and
    // setting an animation is accepted quietly.
    EXPECT_EQ(handle.GetIntParameter("count"), -1);
    handle.SetAnimation("walk");
    handle.Load(TroopPath, m_World);
    handle.SetAnimation("fly");
    // A name the state table lacks requests "idle" instead of leaving an invalid request.
    EXPECT_EQ(m_World.GetComponent<DataAnimatorNextState>(handle.entity).stateId,
              VertexAnimationEntityGenerator::GetAnimStateId("idle"));
    handle.SetAnimation("walk");
    EXPECT_EQ(m_World.GetComponent<DataAnimatorNextState>(handle.entity).stateId,
              VertexAnimationEntityGenerator::GetAnimStateId("walk"));
    handle.SetIntParameter("count", 9);
    handle.SetFloatParameter("speed", 0.5f);
    EXPECT_EQ(handle.GetIntParameter("count"), 9);
    EXPECT_EQ(handle.GetFloatParameter("speed"), 0.5f);
    EXPECT_EQ(handle.GetFloatParameter("none"), -1);
    // Setting a parameter writes its current value; the default in the buffer stays as built.
    EXPECT_EQ(m_World.GetComponent<Buffer<DataParameterInfoElement>>(handle.entity)[0].defaultInt, 0);

    m_World.GetComponentRW<DataAnimator>(handle.entity).speed = 0.5f;
    handle.PauseAnimation();
    handle.ResumeAnimation();
    // Resuming sets the speed to 1 and does not bring back the 0.5 from before the pause.
    EXPECT_EQ(m_World.GetComponent<DataAnimator>(handle.entity).speed, 1.0f);

    int a = 0, b = 0;
    // The address of a counter serves as the listener's key, by which it is removed again.
    const IntEventListener first{&a, [&](const std::string&, int32_t) { ++a; }};
    handle.RegisterEvent(first);
    // The register is enabled while at least one listener is present and disabled when the last
    // one goes.
    EXPECT_TRUE(m_World.IsComponentEnabled<DataAnimatorEventRegister>(handle.entity));
    handle.UnRegisterEvent(first);
    EXPECT_FALSE(m_World.IsComponentEnabled<DataAnimatorEventRegister>(handle.entity));
    handle.RegisterEvent(FloatEventListener{&b, [&](const std::string&, float) { ++b; }});
    const auto& events = m_World.GetComponent<DataAnimatorEventRegister>(handle.entity);
    EXPECT_TRUE(events.intEventCallback.Empty());
    EXPECT_FALSE(events.floatEventCallback.Empty());
    // Called without a listener, it removes whatever is registered, here the float one.
    handle.UnRegisterEvent();
    EXPECT_FALSE(m_World.IsComponentEnabled<DataAnimatorEventRegister>(handle.entity));

    // An unknown node falls back to the root's position.
    EXPECT_EQ(handle.GetNodePos("Nowhere"), handle.Position());
    // Unlike the parameter getters, switching an empty handle on or off throws.
    EXPECT_THROW(VertexAnimationEntity().SetActive(false), EntityException);
}

// The soldier's bundle served by a CDN and loaded on demand, as the game's content is.
class TroopsFromTheCdn : public Testing::ContentTest {
protected:
    // The order matters: the bundle is published before the manager starts, and version 1 is
    // announced before its manifest is pulled. As the update is on demand, the bundle itself is
    // fetched when a load needs it.
    TroopsFromTheCdn() {
        KVN::World::RegisterTypes();
        Publish(1, {{"troops.ab", SoldierFiles()}});
        Await(KVN::ResourceMgr::Init());
        Announce({{"Main", "1", KVN::ResourceManagement::UpdateType::UpdateOnDemand}});
        Await(KVN::ResourceMgr::PullManifest({KVN::ResourceManagement::UpdateType::UpdateOnDemand}));
        Listen(Engine::FrameLoop::On(Engine::Phase::Update),
               [] { KVN::FrameUpdateRegistry::Update(Engine::Time::DeltaTime()); });
        VertexAnimMgr::Init(nullptr);
    }
    ~TroopsFromTheCdn() override { VertexAnimMgr::DeInit(); }

    World m_World;
};

// A template that failed with its bundle, whether its download was refused or its cached copy was found damaged, is
// built once the bundle is back, by an asynchronous load or a blocking one: neither meets the failure kept from before.
TEST_F(TroopsFromTheCdn, ATemplateThatFailedWithItsBundleLoadsOnceTheBundleIsBack) {
    VertexAnimationEntity soldier;
    // Refuses each request for the bundle until the faults are cleared.
    Cdn().Inject(CdnPathOf("troops.ab"), {.Status = 404}, DevServer::Server::Always);
    soldier.LoadAsync(TroopPath, m_World);
    ASSERT_TRUE(StepUntil([] { return Logged(Engine::LogType::Error, "EceResourceMgr LoadAsync Error:"); }));
    Cdn().ClearFaults();
    KVN::ResourceMgr::Collect();
    soldier.LoadAsync(TroopPath, m_World);
    ASSERT_TRUE(StepUntil([&] { return soldier.IsLoad(); }));
    soldier.Destroy(TroopPath);
    // Waits for the unused template to go; otherwise the next load could be served from it and
    // never touch the damaged copy.
    ASSERT_TRUE(StepUntil([] { return !EcsResourceMgr::HasTemplate(TroopPath); }));
    KVN::ResourceMgr::Collect();

    // The cached copy spoiled out of sight: the blocking load that finds it fails at once and fetches it again.
    DamageCachedCopy("troops.ab");
    // Taken after the earlier downloads, so the final check counts only what the damaged copy
    // causes: one fetch for two blocking loads.
    const size_t requests = BundleRequests().size();
    EXPECT_ANY_THROW(soldier.Load(TroopPath, m_World));
    // The blocking load does not wait for the new copy, so frames must run until the fetch is over
    // before trying again.
    ASSERT_TRUE(StepUntil([] { return !KVN::ResourceManagement::Bundle::IsRefetching("troops.ab"); }));
    soldier.Load(TroopPath, m_World);
    EXPECT_TRUE(soldier.IsLoad());
    EXPECT_EQ(BundleRequests().size(), requests + 1);
}

} // namespace
