#include "world/bootstrap/EcsCustomBootstrap.h"

#include "core/log/D.h"
#include "platform/entities/System.h"
#include "support/engine/EngineTest.h"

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

} // namespace
