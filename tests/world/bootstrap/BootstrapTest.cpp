#include "world/bootstrap/EcsCustomBootstrap.h"

#include "core/log/D.h"
#include "platform/entities/DefaultWorldInitialization.h"
#include "platform/entities/EntitiesGraphics.h"
#include "platform/entities/System.h"
#include "platform/entities/Transforms.h"
#include "platform/entities/TypeScanScope.h"
#include "support/engine/EngineTest.h"
#include "support/main/Process.h"
#include "world/RegisterTypes.h"
#include "world/bootstrap/ECSBootOptmise.h"
#include "world/demo/DemoSystems.h"
#include "world/troops/TroopSystems.h"
#include "world/vertexanim/EcsResourceMgr.h"
#include "world/vertexanim/Fixtures.h"
#include "world/vertexanim/VertexAnimationEntityGenerator.h"

#include <fmt/format.h>

#include <algorithm>

namespace {

using namespace Engine::Entities;

struct Counter final : SystemBase {
    int Updates = 0;
    float Time = 0;
    void OnUpdate() override {
        ++Updates;
        Time += SystemBase::Time().DeltaTime;
    }
};

// A component that no build of the program has: the scope does not list it.
struct NotInTheTable {
    int Value = 0;
};

class Bootstrap : public Testing::EngineTest {};

TEST_F(Bootstrap, MakesTheDefaultWorldWithoutSystemsAndRunsItEachFrame) {
    Q9::EcsCustomBootstrap bootstrap;
    EXPECT_TRUE(bootstrap.Initialize("Game World"));
    World* world = World::DefaultGameObjectInjectionWorld();
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world, Q9::EcsCustomBootstrap::GameWorld());
    EXPECT_EQ(world->Name(), "Game World");
    EXPECT_TRUE(world->Systems().empty());
    EXPECT_FALSE(Logged("EcsCustomBootstrap:"));

    auto& counter = world->CreateSystem<Counter>();
    Step(3, 0.1);
    EXPECT_EQ(counter.Updates, 3);
    EXPECT_NEAR(counter.Time, 0.3f, 1e-5f);
}

TEST_F(Bootstrap, SaysWhichWorldItMadeWhileDebugLoggingIsOn) {
    KVN::D::SetEnable(true);
    Q9::EcsCustomBootstrap().Initialize("Debug World");
    EXPECT_TRUE(Logged("EcsCustomBootstrap:Debug World."));
    KVN::D::SetEnable(false);
}

// The program names its bootstrap to the engine with its types; the engine's start then makes the game world through
// it, once.
TEST_F(Bootstrap, TheEnginesDefaultWorldIsTheOneTheProgramsBootstrapMakes) {
    // The engine makes its default world once in a process.
    if (!Testing::InFreshProcess()) {
        return;
    }
    KVN::World::RegisterTypes();
    World& world = DefaultWorldInitialization::Initialize();
    EXPECT_EQ(&world, Q9::EcsCustomBootstrap::GameWorld());
    EXPECT_EQ(&world, World::DefaultGameObjectInjectionWorld());
    EXPECT_EQ(world.Name(), DefaultWorldInitialization::DefaultWorldName);
    EXPECT_TRUE(world.Systems().empty()) << "the engine adds none of its own";
    EXPECT_EQ(&DefaultWorldInitialization::Initialize("Another"), &world);

    // Systems the game adds run in it, and leave it again with their queries.
    auto& counter = world.CreateSystem<Counter>();
    Step(2);
    EXPECT_EQ(counter.Updates, 2);
    world.DestroySystem(counter);
    EXPECT_TRUE(world.Systems().empty());
    Step(2);
}

TEST_F(Bootstrap, WithoutTheProgramsBootstrapTheEngineMakesItsOwnWorldWithItsSystems) {
    // The program's types, its bootstrap among them, stay registered for the life of a process.
    if (!Testing::InFreshProcess()) {
        return;
    }
    World& world = DefaultWorldInitialization::Initialize("Plain");
    EXPECT_EQ(&world, World::DefaultGameObjectInjectionWorld());
    EXPECT_EQ(Q9::EcsCustomBootstrap::GameWorld(), nullptr);
    EXPECT_NE(world.GetSystem<LocalToWorldSystem>(), nullptr);
    EXPECT_NE(world.GetSystem<EntitiesGraphicsSystem>(), nullptr);
    const Entity e = world.CreateEntity<LocalTransform, LocalToWorld>();
    world.SetComponent(e, LocalTransform{{1, 2, 3}, 1, {1, 0, 0, 0}});
    Step();
    EXPECT_EQ(world.GetComponent<LocalToWorld>(e).Position(), Engine::Vector3(1, 2, 3));
}

// The scope reaches the registry when the program loads, before its first type; a type it does not list is reported,
// and a scope that comes later is refused.
TEST_F(Bootstrap, TheScanScopeReachesTheRegistryBeforeItsFirstTypeAndNamesTypesItLacks) {
    // The registry starts once in a process, at its first type.
    if (!Testing::InFreshProcess()) {
        return;
    }
    EXPECT_FALSE(TypeRegistry::IsInitialized());
    KVN::World::RegisterTypes();
    (void)TypeIdOf<LocalTransform>();
    (void)TypeIdOf<EcsVertexAnimation::DataAnimator>();
    EXPECT_FALSE(Logged("type scan scope"));
    (void)TypeIdOf<NotInTheTable>();
    EXPECT_TRUE(
        Logged(Engine::LogType::Warning,
               "The component type NotInTheTable is not in the type scan scope; regenerate the scope's table."));
    EXPECT_FALSE(TypeRegistry::SetScanScope({}));
    EXPECT_THAT(Errors(), ::testing::ElementsAre(::testing::HasSubstr("after the component type registry")));
}

// Every component type the program registers when it builds its systems and templates is in the generated table: a
// type added without regenerating it fails here, with the table to paste.
TEST_F(Bootstrap, TheScanScopeListsEveryComponentTypeTheProgramRegisters) {
    KVN::World::RegisterTypes();
    EcsVertexAnimation::VertexAnimMgr::Init(nullptr);
    World world;
    Testing::AddAnimationSystems(world, true);
    using namespace TroopCore;
    using namespace TroopCore::System;
    world.CreateSystem<SystemTroopState>();
    world.CreateSystem<SystemUnitAim>();
    world.CreateSystem<SystemRotateY>();
    world.CreateSystem<SystemTroopPosSync>();
    world.CreateSystem<SystemUnitScaleUpdate>();
    world.CreateSystem<SystemTroopMove>();
    world.CreateSystem<SystemUnitSearchMove>();
    world.CreateSystem<SystemUnitMove>();
    world.CreateSystem<Tarnwick::ExplosionSystem>();
    world.CreateSystem<Tarnwick::HitSystem>();
    world.CreateSystem<MoveForwardSystem>();
    Entity root;
    EcsVertexAnimation::VertexAnimationEntityGenerator::GenerateTemplateByArche(*Testing::MakeTemplate(), world, root);
    (void)world.Instantiate(root);
    world.Update(0.1f);
    world.CompleteAllJobs();
    EcsVertexAnimation::VertexAnimMgr::DeInit();

    std::string table;
    for (const std::string& name : TypeRegistry::RegisteredTypeNames()) {
        table += fmt::format("        \"{}\",\n", name);
    }
    std::string groups;
    for (const std::string& name : TypeRegistry::RegisteredWriteGroupTypeNames()) {
        groups += fmt::format("    \"{}\",\n", name);
    }
    EXPECT_FALSE(Logged("type scan scope")) << "the registered types:\n" << table << "in write groups:\n" << groups;
}

} // namespace
