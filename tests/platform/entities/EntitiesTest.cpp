#include "platform/engine/Log.h"
#include "platform/entities/CommandBuffer.h"
#include "platform/entities/EntitiesGraphics.h"
#include "platform/entities/System.h"
#include "platform/entities/Transforms.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/Shader.h"
#include "support/main/Process.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>

namespace {

using namespace Engine::Entities;
using ::testing::ElementsAre;

struct Health {
    int Value = 100;
};
struct Speed {
    float Value = 0;
};
struct Active {
    static constexpr bool Enableable = true;
};
struct Target {
    Entity Value;
    void RemapEntities(const EntityRemap& remap) noexcept { Value = remap(Value); }
};
struct Label {
    std::string Text;
};
struct Table {
    std::vector<int> Values;
};
struct TableRef {
    BlobRef<Table> Data;
};
// Computed for the entities that carry it by a system of its own, in place of the general one.
struct SpeedFromTerrain {
    using WriteGroups = std::tuple<Speed>;
};
// Stricter than the C library allocator promises, on the host (16 bytes) as on 32-bit ARM (8).
struct alignas(64) Wide {
    float Lanes[16] = {};
};

TEST(Entities, ComponentsSurviveArchetypeMovesAndDestroyedSlotsAreNotReused) {
    World world;
    const Entity a = world.CreateEntity<Health, Label>();
    const Entity b = world.CreateEntity<Health, Label>();
    world.SetComponent(a, Label{"a"});
    world.SetComponent(b, Label{"b"});
    world.GetComponentRW<Health>(b).Value = 7;

    world.AddComponent(b, Speed{2.5f});
    world.DestroyEntity(a);
    EXPECT_FALSE(world.Exists(a));
    EXPECT_EQ(world.GetComponent<Label>(b).Text, "b");
    EXPECT_EQ(world.GetComponent<Health>(b).Value, 7);
    EXPECT_EQ(world.GetComponent<Speed>(b).Value, 2.5f);

    world.RemoveComponent<Speed>(b);
    EXPECT_FALSE(world.HasComponent<Speed>(b));
    EXPECT_EQ(world.GetComponent<Label>(b).Text, "b");

    const Entity c = world.CreateEntity<Health>();
    EXPECT_EQ(c.Index, a.Index);
    EXPECT_NE(c, a);
    EXPECT_THROW(static_cast<void>(world.GetComponent<Health>(a)), EntityException);
    EXPECT_THROW(static_cast<void>(world.GetComponent<Speed>(b)), EntityException);
    EXPECT_EQ(world.EntityCount(), 2);
}

TEST(Entities, OverAlignedComponentsLieOnTheirAlignmentInEveryChunk) {
    World world;
    std::vector<Entity> entities;
    for (int i = 0; i < 3 * Chunk::MaxCapacity; ++i) {
        entities.push_back(world.CreateEntity<Health, Wide>());
    }
    for (const Entity e : entities) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(&world.GetComponent<Wide>(e)) % alignof(Wide), 0u);
        EXPECT_EQ(world.GetComponent<Health>(e).Value, 100);
    }
}

// A chunk lays its arrays out by width, not in the order of the types: each entity's values of every width, tags and
// enabled bits among them, stay its own through full chunks, and one chunk's arrays do not overlap.
TEST(Entities, ComponentsOfEveryWidthKeepEachEntitysValuesInFullChunks) {
    World world;
    Archetype& type = world.CreateArchetype<Wide, Label, Active, Health, Target, Speed>();
    std::vector<Entity> entities;
    for (int i = 0; i < 2 * type.Capacity() + 3; ++i) {
        const Entity e = world.CreateEntity(type);
        Wide wide;
        wide.Lanes[0] = float(i);
        wide.Lanes[15] = float(-i);
        world.SetComponent(e, wide);
        world.SetComponent(e, Label{"entity " + std::to_string(i)});
        world.SetComponent(e, Health{i});
        world.SetComponent(e, Target{e});
        world.SetComponent(e, Speed{float(i) / 2});
        world.SetComponentEnabled<Active>(e, i % 3 == 0);
        entities.push_back(e);
    }
    for (size_t i = 0; i < entities.size(); ++i) {
        const Entity e = entities[i];
        EXPECT_EQ(world.GetComponent<Wide>(e).Lanes[0], float(i));
        EXPECT_EQ(world.GetComponent<Wide>(e).Lanes[15], -float(i));
        EXPECT_EQ(world.GetComponent<Label>(e).Text, "entity " + std::to_string(i));
        EXPECT_EQ(world.GetComponent<Health>(e).Value, int(i));
        EXPECT_EQ(world.GetComponent<Target>(e).Value, e);
        EXPECT_EQ(world.GetComponent<Speed>(e).Value, float(i) / 2);
        EXPECT_EQ(world.IsComponentEnabled<Active>(e), i % 3 == 0);
    }
    const Chunk& chunk = *type.Chunks().front();
    std::vector<std::pair<uintptr_t, uintptr_t>> arrays{{reinterpret_cast<uintptr_t>(chunk.Entities), sizeof(Entity)}};
    for (int32_t column = 0; column < int32_t(type.Types().size()); ++column) {
        if (chunk.Columns[size_t(column)]) {
            arrays.emplace_back(reinterpret_cast<uintptr_t>(chunk.Columns[size_t(column)]), type.Info(column).Size);
        }
    }
    for (auto& [start, width] : arrays) {
        width *= size_t(type.Capacity());
    }
    std::sort(arrays.begin(), arrays.end());
    for (size_t i = 1; i < arrays.size(); ++i) {
        EXPECT_LE(arrays[i - 1].first + arrays[i - 1].second, arrays[i].first);
    }
}

TEST(Entities, InstantiateCopiesTheLinkedGroupAndRemapsItsReferences) {
    World world;
    const Entity root = world.CreateEntity<Prefab, Health, Buffer<LinkedEntityGroup>>();
    const Entity child = world.CreateEntity<Prefab, Parent, Target>();
    const Entity outside = world.CreateEntity<Health>();
    world.SetComponent(child, Parent{root});
    world.SetComponent(child, Target{outside});
    world.GetBuffer<LinkedEntityGroup>(root).push_back({root});
    world.GetBuffer<LinkedEntityGroup>(root).push_back({child});
    world.GetComponentRW<Health>(root).Value = 5;

    const Entity copy = world.Instantiate(root);
    const auto& group = world.GetBuffer<LinkedEntityGroup>(copy);
    ASSERT_EQ(group.size(), 2u);
    EXPECT_EQ(group[0].Value, copy);
    const Entity childCopy = group[1].Value;
    EXPECT_NE(childCopy, child);
    EXPECT_EQ(world.GetComponent<Parent>(childCopy).Value, copy);
    EXPECT_EQ(world.GetComponent<Target>(childCopy).Value, outside);
    EXPECT_EQ(world.GetComponent<Health>(copy).Value, 5);
    EXPECT_FALSE(world.HasComponent<Prefab>(copy));
    EXPECT_FALSE(world.HasComponent<Prefab>(childCopy));

    EXPECT_EQ(world.GetQuery(World::Query().With<Parent>()).CalculateEntityCount(), 1);
    EXPECT_EQ(world.GetQuery(World::Query().With<Parent>().IncludePrefab()).CalculateEntityCount(), 2);

    world.DestroyEntity(copy);
    EXPECT_FALSE(world.Exists(childCopy));
    EXPECT_TRUE(world.Exists(child));
    EXPECT_TRUE(world.Exists(outside));
}

TEST(Entities, BlobsAreSharedAndOutliveTheirTemplate) {
    World world;
    const Entity prefab = world.CreateEntity<Prefab, TableRef>();
    world.SetComponent(prefab, TableRef{BlobRef<Table>::Make(Table{{1, 2, 3}})});
    const Entity instance = world.Instantiate(prefab);
    EXPECT_EQ(world.GetComponent<TableRef>(instance).Data, world.GetComponent<TableRef>(prefab).Data);
    EXPECT_EQ(world.GetComponent<TableRef>(instance).Data.Holders(), 2u);
    world.DestroyEntity(prefab);
    EXPECT_THAT(world.GetComponent<TableRef>(instance).Data->Values, ElementsAre(1, 2, 3));
    EXPECT_EQ(world.GetComponent<TableRef>(instance).Data.Holders(), 1u);

    // A copy taken out of the store keeps the block after the last entity that held it is gone.
    const BlobRef<Table> kept = world.GetComponent<TableRef>(instance).Data;
    world.DestroyEntity(instance);
    EXPECT_EQ(kept.Holders(), 1u);
    EXPECT_THAT(kept->Values, ElementsAre(1, 2, 3));
}

TEST(Entities, QueriesSkipDisabledComponentsUnlessAskedForPresence) {
    World world;
    std::vector<Entity> entities;
    for (int i = 0; i < 150; ++i) {
        entities.push_back(world.CreateEntity<Active, Health>());
    }
    for (int i = 0; i < 150; i += 3) {
        world.SetComponentEnabled<Active>(entities[size_t(i)], false);
    }
    EXPECT_EQ(world.GetQuery(World::Query().With<Active, Health>()).CalculateEntityCount(), 100);
    EXPECT_EQ(world.GetQuery(World::Query().WithPresent<Active>().With<Health>()).CalculateEntityCount(), 150);

    // Destroying moves the last entity of a chunk into the hole; its enabled bit must move with it.
    world.DestroyEntity(entities[1]);
    EXPECT_FALSE(world.IsComponentEnabled<Active>(entities[147]));
    EXPECT_TRUE(world.IsComponentEnabled<Active>(entities[149]));
    EXPECT_EQ(world.GetQuery(World::Query().With<Active, Health>()).CalculateEntityCount(), 99);
}

TEST(Entities, WriteGroupFiltersLeaveEntitiesThatAnotherSystemComputesToIt) {
    World world;
    world.CreateEntity<Health, Speed>();
    world.CreateEntity<Health, Speed, SpeedFromTerrain>();
    const auto count = [&](const QueryBuilder& query) { return world.GetQuery(query).CalculateEntityCount(); };
    EXPECT_EQ(count(World::Query().With<Health>().WithRW<Speed>().FilterWriteGroup()), 1);
    // Without the filter, when the query names the member itself, or when it only reads the group's type: both.
    EXPECT_EQ(count(World::Query().With<Health>().WithRW<Speed>()), 2);
    EXPECT_EQ(count(World::Query().With<Health, SpeedFromTerrain>().WithRW<Speed>().FilterWriteGroup()), 1);
    EXPECT_EQ(count(World::Query().WithRW<Speed>().With<SpeedFromTerrain>().FilterWriteGroup()), 1);
    EXPECT_EQ(count(World::Query().With<Health, Speed>().FilterWriteGroup()), 2);
    EXPECT_EQ(count(World::Query().With<Speed>().WithRW<Health>().FilterWriteGroup()), 2);
}

TEST(Entities, CommandBufferPlaysBackInOrderAndNamesItsOwnNewEntities) {
    World world;
    const Entity prefab = world.CreateEntity<Prefab, Health>();
    const Entity doomed = world.CreateEntity<Health>();
    CommandBuffer commands;
    const Entity made = commands.Instantiate(prefab);
    commands.SetComponent(made, Health{42});
    commands.AddComponent(made, Speed{1});
    commands.DestroyEntity(doomed);
    commands.DestroyEntity(doomed);
    EXPECT_TRUE(world.Exists(doomed));

    commands.Playback(world);
    EXPECT_FALSE(world.Exists(doomed));
    const auto live = world.GetQuery(World::Query().With<Health, Speed>()).ToEntityArray();
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(world.GetComponent<Health>(live[0]).Value, 42);
    EXPECT_TRUE(commands.IsEmpty());
}

std::vector<std::string> g_Trace;

struct Second final : SystemBase {
    void OnCreate() override;
    void OnUpdate() override { g_Trace.push_back("second"); }
};
struct First final : SystemBase {
    void OnCreate() override { UpdateBefore<Second>(); }
    void OnUpdate() override { g_Trace.push_back("first"); }
};
struct Last final : SystemBase {
    void OnCreate() override {
        UpdateAfter<Second>();
        RequireForUpdate(GetQuery(World::Query().With<Speed>()));
    }
    void OnUpdate() override { g_Trace.push_back("last"); }
};
void Second::OnCreate() {}

TEST(Entities, SystemsRunInDeclaredOrderAndOnlyWhenTheirEntitiesExist) {
    World world;
    world.CreateSystem<Last>();
    world.CreateSystem<Second>();
    world.CreateSystem<First>();
    g_Trace.clear();
    world.Update(0.1f);
    EXPECT_THAT(g_Trace, ElementsAre("first", "second"));

    const Entity e = world.CreateEntity<Speed>();
    g_Trace.clear();
    world.Update(0.1f);
    EXPECT_THAT(g_Trace, ElementsAre("first", "second", "last"));
    world.DestroyEntity(e);
}

struct Latecomer final : SystemBase {
    void OnCreate() override { UpdateBefore<First>(); }
    void OnUpdate() override { g_Trace.push_back("latecomer"); }
};
struct Founder final : SystemBase {
    void OnUpdate() override {
        g_Trace.push_back("founder");
        if (!GetWorld().GetSystem<Latecomer>()) {
            GetWorld().CreateSystem<Latecomer>();
        }
    }
};

TEST(Entities, ASystemCreatedDuringAnUpdateRunsFromTheNextUpdateOnInItsPlace) {
    World world;
    world.CreateSystem<First>();
    world.CreateSystem<Founder>();
    g_Trace.clear();
    world.Update(0.1f);
    EXPECT_THAT(g_Trace, ElementsAre("first", "founder"));
    g_Trace.clear();
    world.Update(0.1f);
    EXPECT_THAT(g_Trace, ElementsAre("latecomer", "first", "founder"));
}

// Counts what its own query yields; the game asks the world for a query of the same description.
struct Counter final : SystemBase {
    EntityQuery* Query = nullptr;
    int32_t Seen = -1;
    void OnCreate() override { Query = &GetQuery(World::Query().With<Health>()); }
    void OnUpdate() override { Seen = Query->CalculateEntityCount(); }
};

// The game's query was the system's: its change filter hid the system's entities, and it was freed with the system.
TEST(Entities, AQueryOfTheWorldIsItsOwnEvenWhereASystemHasOneAlike) {
    World world;
    for (int i = 0; i < 100; ++i) {
        world.CreateEntity<Health>();
    }
    auto& counter = world.CreateSystem<Counter>();
    EntityQuery& game = world.GetQuery(World::Query().With<Health>());
    EXPECT_NE(&game, counter.Query);
    EXPECT_EQ(&world.GetQuery(World::Query().With<Health>()), &game);
    game.SetChangeFilter<Health>();
    for (int update = 0; update < 3; ++update) {
        world.Update(0);
        EXPECT_EQ(counter.Seen, 100) << update;
    }
    world.DestroySystem(counter);
    EXPECT_EQ(game.CalculateEntityCount(), 100);
    game.CompleteDependency();
    EXPECT_EQ(world.GetQuery(World::Query().With<Health>()).CalculateEntityCount(), 100);
}

// Runs only while the counter's own query has an entity.
struct CounterWatcher final : SystemBase {
    int32_t Runs = 0;
    void OnCreate() override { RequireForUpdate(*GetWorld().GetSystem<Counter>()->Query); }
    void OnUpdate() override { ++Runs; }
};

// The watcher kept the counter's query, freed with the counter, and read it on every update after (ASan).
TEST(Entities, ASystemThatRequiresAnEndedSystemsQueryRequiresTheWorldsEqualOne) {
    World world;
    auto& counter = world.CreateSystem<Counter>();
    auto& watcher = world.CreateSystem<CounterWatcher>();
    world.Update(0);
    EXPECT_EQ(watcher.Runs, 0);
    world.DestroySystem(counter);
    world.Update(0);
    EXPECT_EQ(watcher.Runs, 0);
    const Entity e = world.CreateEntity<Health>();
    world.Update(0);
    EXPECT_EQ(watcher.Runs, 1);
    world.DestroyEntity(e);
    world.Update(0);
    EXPECT_EQ(watcher.Runs, 1);
}

// Doubles every value it is given; the change filter lets it skip chunks nobody wrote since its last update.
struct Doubler final : SystemBase {
    EntityQuery* Query = nullptr;
    int ChunksSeen = 0;
    void OnCreate() override {
        Query = &GetQuery(World::Query().With<Health>().WithRW<Speed>());
        Query->SetChangeFilter<Health>();
    }
    void OnUpdate() override {
        Query->ForEachChunk([&](const ChunkView& chunk) {
            ++ChunksSeen;
            const auto health = chunk.Read<Health>();
            const auto speed = chunk.Get<Speed>();
            chunk.ForEach([&](int32_t i) { speed[size_t(i)].Value = float(health[size_t(i)].Value) * 2; });
        });
    }
};

TEST(Entities, ChangeFiltersPassOnlyChunksWrittenSinceTheLastUpdate) {
    World world;
    Archetype& single = world.CreateArchetype<Health, Speed>();
    const Entity a = world.CreateEntity(single);
    const Entity b = world.CreateEntity<Health, Speed, Label>();
    auto& doubler = world.CreateSystem<Doubler>();
    world.Update(0);
    EXPECT_EQ(doubler.ChunksSeen, 2);
    world.Update(0);
    EXPECT_EQ(doubler.ChunksSeen, 2);
    world.GetComponentRW<Health>(b).Value = 3;
    world.Update(0);
    EXPECT_EQ(doubler.ChunksSeen, 3);
    EXPECT_EQ(world.GetComponent<Speed>(b).Value, 6);
    EXPECT_EQ(world.GetComponent<Speed>(a).Value, 200);
}

// Writes the round's number into every Health in a job that waits for the test to open its gate, so that the job is
// still pending when the systems after it schedule theirs.
std::atomic<bool> g_Gate{false};
std::atomic<int> g_Round{0};
struct GatedHealthWriter final : SystemBase {
    EntityQuery* Query = nullptr;
    void OnCreate() override { Query = &GetQuery(World::Query().WithRW<Health>()); }
    void OnUpdate() override {
        Dependency = Query->ScheduleParallel(
            [](const ChunkView& chunk) noexcept {
                while (!g_Gate.load()) {
                    std::this_thread::yield();
                }
                const auto health = chunk.Get<Health>();
                chunk.ForEach([&](int32_t i) { health[size_t(i)].Value = g_Round.load(); });
            },
            Dependency);
    }
};
// Copies Health into Speed in a job, only for chunks whose Health changed since its last update.
struct FilteredCopier final : SystemBase {
    EntityQuery* Query = nullptr;
    void OnCreate() override {
        UpdateAfter<GatedHealthWriter>();
        Query = &GetQuery(World::Query().With<Health>().WithRW<Speed>());
        Query->SetChangeFilter<Health>();
    }
    void OnUpdate() override {
        Dependency = Query->ScheduleParallel(
            [](const ChunkView& chunk) noexcept {
                const auto health = chunk.Read<Health>();
                const auto speed = chunk.Get<Speed>();
                chunk.ForEach([&](int32_t i) { speed[size_t(i)].Value = float(health[size_t(i)].Value); });
            },
            Dependency);
    }
};

TEST(Entities, AChangeFilteredJobSeesTheWritesOfThePendingJobsItIsOrderedAfter) {
    World world;
    const Entity e = world.CreateEntity<Health, Speed>();
    world.CreateSystem<FilteredCopier>();
    world.CreateSystem<GatedHealthWriter>();
    for (int round = 1; round <= 5; ++round) {
        g_Round = round;
        g_Gate = false;
        world.Update(0);
        g_Gate = true;
        world.CompleteAllJobs();
        EXPECT_EQ(world.GetComponent<Speed>(e).Value, float(round)) << "round " << round;
    }
}

TEST(Entities, AWalkRefusesStructuralChangesAndACommandBufferMakesThemAfterIt) {
    World world;
    Archetype& archetype = world.CreateArchetype<Health>();
    for (int i = 0; i < 3; ++i) {
        world.CreateEntity(archetype);
    }
    EntityQuery& query = world.GetQuery(World::Query().With<Health>());
    using Change = std::function<void(Entity)>;
    const std::vector<std::pair<std::string, Change>> changes = {
        {"DestroyEntity", [&](Entity e) { world.DestroyEntity(e); }},
        {"CreateEntity", [&](Entity) { world.CreateEntity<Speed>(); }},
        {"Instantiate", [&](Entity e) { world.Instantiate(e); }},
        {"AddComponent", [&](Entity e) { world.AddComponent<Speed>(e); }},
        {"RemoveComponent", [&](Entity e) { world.RemoveComponent<Health>(e); }},
    };
    for (const auto& [name, change] : changes) {
        try {
            query.ForEachChunk([&](const ChunkView& chunk) { change(chunk.Entities()[0]); });
            ADD_FAILURE() << name << " was not refused";
        } catch (const EntityException& error) {
            EXPECT_THAT(error.what(), ::testing::HasSubstr(name));
            EXPECT_THAT(error.what(), ::testing::HasSubstr("command buffer"));
        }
        EXPECT_EQ(world.EntityCount(), 3) << name;
        EXPECT_EQ(query.CalculateEntityCount(), 3) << name;
    }

    CommandBuffer commands;
    query.ForEachChunk([&](const ChunkView& chunk) {
        for (const Entity e : chunk.Entities()) {
            commands.DestroyEntity(e);
        }
        // Played back too early, the buffer keeps what it holds.
        EXPECT_THROW(commands.Playback(world), EntityException);
        EXPECT_FALSE(commands.IsEmpty());
    });
    const Entity made = commands.CreateEntity(archetype);
    commands.SetComponent(made, Health{7});
    commands.Playback(world);
    ASSERT_EQ(world.EntityCount(), 1);
    EXPECT_EQ(world.GetComponent<Health>(query.ToEntityArray()[0]).Value, 7);
    world.DestroyEntity(query.ToEntityArray()[0]);
    // The refusal ended with the walk that threw.
    EXPECT_NO_THROW(world.CreateEntity(archetype));
}

// The messages logged at one level, from any thread.
template <Engine::LogType Level>
struct Captured {
    static inline std::mutex Mutex;
    static inline std::vector<std::string> Messages;
    static void Capture(const std::string& message, const std::string&, Engine::LogType type) {
        if (type == Level) {
            const std::lock_guard lock(Mutex);
            Messages.push_back(message);
        }
    }
};

#ifndef NDEBUG
using Asserts = Captured<Engine::LogType::Assert>;

TEST(Entities, AJobThatUsesATypeAgainstItsDeclarationFailsAnAssertionNamingTheType) {
    // Each is logged once in a process; this test starts as a new one would.
    JobScheduler::ForgetReported();
    Asserts::Messages.clear();
    Engine::Log::MessageReceivedThreaded.Add(&Asserts::Capture);
    const std::vector<std::string>& asserts = Asserts::Messages;
    const auto run = [](auto work) {
        World world;
        for (int i = 0; i < 200; ++i) {
            world.CreateEntity<Health, Speed, Label>();
        }
        EntityQuery& query = world.GetQuery(World::Query().With<Health>().WithRW<Speed>());
        query.ScheduleParallel(work, {}, JobAccess().Read<Table>()).Complete();
    };
    // What it declared, it may use: the query's types and the extra reads.
    run([](const ChunkView& chunk) noexcept {
        (void)chunk.Read<Health>();
        (void)chunk.Get<Speed>();
        (void)chunk.Read<Speed>();
        (void)chunk.Read<Table>();
    });
    EXPECT_THAT(asserts, ::testing::IsEmpty());
    // Each misuse once, however many chunks and runs meet it.
    for (int round = 0; round < 2; ++round) {
        run([](const ChunkView& chunk) noexcept { (void)chunk.Get<Health>(); });
        run([](const ChunkView& chunk) noexcept { (void)chunk.Read<Label>(); });
        run([](const ChunkView& chunk) noexcept { (void)chunk.Get<Label>(); });
    }
    EXPECT_THAT(asserts,
                ElementsAre(::testing::MatchesRegex("A chunk job writes .*Health, which it declared read-only\\."),
                            ::testing::MatchesRegex("A chunk job reads .*Label, which it did not declare\\."),
                            ::testing::MatchesRegex("A chunk job writes .*Label, which it did not declare\\.")));

    // A lookup reaches other entities: it is held to the declaration too, inside a job and only there.
    Asserts::Messages.clear();
    const auto lookups = [](auto work) {
        World world;
        std::vector<Entity> entities;
        for (int i = 0; i < 200; ++i) {
            entities.push_back(world.CreateEntity<Health, Speed, Label>());
        }
        const Entity other = entities.back();
        const ComponentLookup<Label> labels(&world);
        const auto healths = ComponentLookup<Health>::ForWrite(world);
        const ComponentLookup<Speed> speeds(&world);
        (void)labels.TryGet(other);
        (void)healths.TryGetRW(other);
        EntityQuery& query = world.GetQuery(World::Query().With<Health>().WithRW<Speed>());
        query
            .ScheduleParallel([=](const ChunkView&) noexcept { work(labels, healths, speeds, other); }, {},
                              JobAccess().Read<Table>())
            .Complete();
    };
    lookups([](const auto&, const auto& healths, const auto& speeds, Entity e) noexcept {
        (void)healths.TryGet(e);
        (void)speeds.TryGet(e);
    });
    EXPECT_THAT(asserts, ::testing::IsEmpty()) << "declared, or outside a job";
    // Every chunk's job writes the one entity through the misused lookup: that is the race the check exists to catch,
    // so these jobs run on this thread alone.
    JobScheduler::SetWorkerLimit(0);
    for (int round = 0; round < 2; ++round) {
        lookups([](const auto& labels, const auto&, const auto&, Entity e) noexcept { (void)labels.TryGet(e); });
        lookups([](const auto&, const auto& healths, const auto&, Entity e) noexcept { (void)healths.TryGetRW(e); });
    }
    JobScheduler::SetWorkerLimit(-1);
    EXPECT_THAT(
        asserts,
        ElementsAre(
            ::testing::MatchesRegex("A chunk job reads .*Label through a lookup, which it did not declare\\."),
            ::testing::MatchesRegex("A chunk job writes .*Health through a lookup, which it declared read-only\\.")));
    Engine::Log::MessageReceivedThreaded.Remove(&Asserts::Capture);
}
#endif

// Each of these waits for the jobs that touch what it touches, so called from a job it used to wait for that job.
TEST(Entities, AJobThatCallsTheMainThreadsMembersIsRefusedNamingThemAndWhatToUseInstead) {
    // Each is logged once in a process; this test starts as a new one would.
    JobScheduler::ForgetReported();
    using Errors = Captured<Engine::LogType::Error>;
    Engine::Log::MessageReceivedThreaded.Add(&Errors::Capture);
    World world;
    Archetype& archetype = world.CreateArchetype<Health, Speed>();
    for (int i = 0; i < 300; ++i) {
        world.SetComponent(world.CreateEntity(archetype), Speed{3});
    }
    EntityQuery& query = world.GetQuery(World::Query().WithRW<Health>().With<Speed>());
    std::atomic<int> read{0};
    using Call = std::function<void(Entity)>;
    const std::vector<std::tuple<std::string, std::string, Call>> calls = {
        {"GetComponent", "ComponentLookup", [&](Entity e) { read += int(world.GetComponent<Speed>(e).Value); }},
        {"SetComponent", "ComponentLookup::ForWrite", [&](Entity e) { world.SetComponent(e, Speed{5}); }},
        {"CreateEntity", "command buffer", [&](Entity) { EXPECT_TRUE(world.CreateEntity(archetype).IsNull()); }},
        {"DestroyEntity", "command buffer", [&](Entity e) { world.DestroyEntity(e); }},
        {"AddComponent", "command buffer", [&](Entity e) { world.AddComponent(e, Label{"x"}); }},
    };
    for (const auto& [member, instead, call] : calls) {
        for (const int workers : {0, -1}) {
            JobScheduler::SetWorkerLimit(workers);
            query
                .ScheduleParallel([&call](const ChunkView& chunk) noexcept {
                    for (const Entity e : chunk.Entities()) {
                        call(e);
                    }
                })
                .Complete();
        }
        const std::lock_guard lock(Errors::Mutex);
        ASSERT_EQ(Errors::Messages.size(), 1u) << member;
        EXPECT_THAT(Errors::Messages[0], ::testing::StartsWith("World::" + member + " is refused inside a job"));
        EXPECT_THAT(Errors::Messages[0], ::testing::HasSubstr(instead));
        Errors::Messages.clear();
    }
    Engine::Log::MessageReceivedThreaded.Remove(&Errors::Capture);
    // A refused read answers the default; nothing was changed, made or unmade.
    EXPECT_EQ(read, 0);
    EXPECT_EQ(world.EntityCount(), 300);
    EXPECT_EQ(world.GetQuery(World::Query().With<Label>()).CalculateEntityCount(), 0);
    for (const Entity e : query.ToEntityArray()) {
        EXPECT_EQ(world.GetComponent<Speed>(e).Value, 3);
    }
}

// A buffer shared by the items of a parallel job: each item's commands are its own, and they play in chunk order.
TEST(Entities, TheItemsOfAParallelJobRecordIntoOneCommandBufferAndPlayBackInChunkOrder) {
    World world;
    Archetype& archetype = world.CreateArchetype<Health>();
    Archetype& made = world.CreateArchetype<Speed>();
    for (int i = 0; i < 4000; ++i) {
        world.GetComponentRW<Health>(world.CreateEntity(archetype)).Value = i;
    }
    EntityQuery& query = world.GetQuery(World::Query().With<Health>());
    CommandBuffer commands;
    query
        .ScheduleParallel([&commands, &made](const ChunkView& chunk) noexcept {
            const auto healths = chunk.Read<Health>();
            for (int32_t i = 0; i < chunk.Count(); ++i) {
                const int value = healths[size_t(i)].Value;
                if (value % 2 != 0) {
                    commands.DestroyEntity(chunk.Entities()[size_t(i)]);
                    continue;
                }
                const Entity copy = commands.CreateEntity(made);
                commands.SetComponent(copy, Speed{float(value)});
            }
        })
        .Complete();
    commands.Playback(world);
    EXPECT_TRUE(commands.IsEmpty());
    EXPECT_EQ(query.CalculateEntityCount(), 2000);
    std::vector<float> speeds;
    for (const Entity e : world.GetQuery(World::Query().With<Speed>()).ToEntityArray()) {
        speeds.push_back(world.GetComponent<Speed>(e).Value);
    }
    ASSERT_EQ(speeds.size(), 2000u);
    for (size_t i = 0; i < speeds.size(); ++i) {
        ASSERT_EQ(speeds[i], float(2 * i)) << i;
    }
}

// The main thread may go on recording into a buffer that a job's items record into too; a playback refused inside a
// job keeps the buffer for the main thread.
TEST(Entities, TheMainThreadAndAJobRecordIntoOneBufferAtOnceAndAPlaybackInsideAJobKeepsIt) {
    // Each is logged once in a process; this test starts as a new one would.
    JobScheduler::ForgetReported();
    using Errors = Captured<Engine::LogType::Error>;
    World world;
    Archetype& source = world.CreateArchetype<Health>();
    Archetype& made = world.CreateArchetype<Speed>();
    constexpr int FromJob = 3000;
    constexpr int FromMain = 3000;
    for (int i = 0; i < FromJob; ++i) {
        world.GetComponentRW<Health>(world.CreateEntity(source)).Value = i;
    }
    EntityQuery& query = world.GetQuery(World::Query().With<Health>());
    CommandBuffer commands;
    const JobHandle job = query.ScheduleParallel([&commands, &made](const ChunkView& chunk) noexcept {
        const auto healths = chunk.Read<Health>();
        for (int32_t i = 0; i < chunk.Count(); ++i) {
            commands.SetComponent(commands.CreateEntity(made), Speed{float(healths[size_t(i)].Value)});
        }
    });
    for (int i = 0; i < FromMain; ++i) {
        commands.SetComponent(commands.CreateEntity(made), Speed{float(FromJob + i)});
    }
    job.Complete();

    Engine::Log::MessageReceivedThreaded.Add(&Errors::Capture);
    query.ScheduleParallel([&commands, &world](const ChunkView&) noexcept { commands.Playback(world); }).Complete();
    Engine::Log::MessageReceivedThreaded.Remove(&Errors::Capture);
    {
        const std::lock_guard lock(Errors::Mutex);
        ASSERT_EQ(Errors::Messages.size(), 1u);
        EXPECT_THAT(Errors::Messages[0], ::testing::StartsWith("CommandBuffer::Playback is refused inside a job"));
        Errors::Messages.clear();
    }
    EXPECT_FALSE(commands.IsEmpty());
    EXPECT_EQ(world.EntityCount(), FromJob);

    // Every placeholder named its own entity: each value was set once, on an entity of its own.
    commands.Playback(world);
    std::vector<float> speeds;
    for (const Entity e : world.GetQuery(World::Query().With<Speed>()).ToEntityArray()) {
        speeds.push_back(world.GetComponent<Speed>(e).Value);
    }
    std::ranges::sort(speeds);
    ASSERT_EQ(speeds.size(), size_t(FromJob + FromMain));
    for (size_t i = 0; i < speeds.size(); ++i) {
        ASSERT_EQ(speeds[i], float(i)) << i;
    }
}

struct LookedUp {
    int Value = 0;
};
struct Beside {
    int Value = 0;
};

// A system that keeps its lookup as a member and uses it through `this` in its job.
class SeekingSystem : public SystemBase {
public:
    ComponentLookup<LookedUp> Lookup;

protected:
    void OnCreate() override {
        Lookup = ComponentLookup<LookedUp>(&GetWorld());
        m_Seekers = &GetQuery(World::Query().With<Target>().WithRW<Health>());
    }
    void OnUpdate() override {
        Dependency = m_Seekers->ScheduleParallel(
            [this](const ChunkView& chunk) noexcept {
                const auto found = chunk.Get<Health>();
                const auto wanted = chunk.Read<Target>();
                for (int32_t i = 0; i < chunk.Count(); ++i) {
                    const LookedUp* value = Lookup.TryGet(wanted[size_t(i)].Value);
                    found[size_t(i)].Value = value ? value->Value : -1;
                }
            },
            Dependency, JobAccess().Read<LookedUp>());
    }

private:
    EntityQuery* m_Seekers = nullptr;
};

// A lookup used to remember the column it found last, so one lookup that reached several workers at once (captured by
// value beside something that may throw when copied, by reference, or kept in a system) raced with itself and read the
// wrong column. However it reaches the job, every entity is found on every thread.
TEST(Entities, ALookupFindsEveryEntityOnEveryThreadHoweverItReachesTheJob) {
    // LookedUp sits in the first column of one archetype and the second of the other.
    static_cast<void>(TypeIdOf<Beside>());
    World world;
    Archetype& alone = world.CreateArchetype<LookedUp>();
    Archetype& paired = world.CreateArchetype<Beside, LookedUp>();
    std::vector<Entity> targets;
    for (int i = 0; i < 2000; ++i) {
        targets.push_back(world.CreateEntity(i % 2 == 0 ? alone : paired));
        world.GetComponentRW<LookedUp>(targets.back()).Value = i;
    }
    Archetype& seekers = world.CreateArchetype<Target, Health>();
    for (int i = 0; i < 2000; ++i) {
        const Entity seeker = world.CreateEntity(seekers);
        world.GetComponentRW<Target>(seeker).Value = targets[size_t(i * 7919 % 2000)];
    }
    EntityQuery& query = world.GetQuery(World::Query().With<Target>().WithRW<Health>());
    const ComponentLookup<LookedUp> lookup(&world);
    const std::vector<int> offsets(16, 0);
    const auto seek = [](const ChunkView& chunk, const ComponentLookup<LookedUp>& from, int offset) {
        const auto found = chunk.Get<Health>();
        const auto wanted = chunk.Read<Target>();
        for (int32_t i = 0; i < chunk.Count(); ++i) {
            const LookedUp* value = from.TryGet(wanted[size_t(i)].Value);
            found[size_t(i)].Value = value ? value->Value + offset : -1;
        }
    };
    const JobAccess reads = JobAccess().Read<LookedUp>();
    const std::vector<std::pair<std::string, std::function<void()>>> forms = {
        {"by value",
         [&] {
             query.ScheduleParallel([lookup, seek](const ChunkView& chunk) noexcept { seek(chunk, lookup, 0); }, {},
                                    reads);
         }},
        {"by value beside a vector",
         [&] {
             query.ScheduleParallel(
                 [lookup, offsets, seek](const ChunkView& chunk) noexcept { seek(chunk, lookup, offsets[3]); }, {},
                 reads);
         }},
        {"by reference",
         [&] {
             query.ScheduleParallel([&lookup, seek](const ChunkView& chunk) noexcept { seek(chunk, lookup, 0); }, {},
                                    reads);
         }},
        {"kept in a system", [&] { world.Update(0); }},
    };
    world.CreateSystem<SeekingSystem>();
    for (const auto& [form, schedule] : forms) {
        for (int round = 0; round < 10; ++round) {
            schedule();
            world.CompleteAllJobs();
            for (const Entity seeker : query.ToEntityArray()) {
                const Entity target = world.GetComponent<Target>(seeker).Value;
                ASSERT_EQ(world.GetComponent<Health>(seeker).Value, world.GetComponent<LookedUp>(target).Value) << form;
            }
            query.ScheduleParallel([](const ChunkView& chunk) noexcept {
                for (Health& health : chunk.Get<Health>()) {
                    health.Value = -2;
                }
            });
        }
    }
}

// A lookup next to the last place must find what a plain lookup finds, also once a destroy has moved another entity
// into the slot after it, and for an entity that is gone.
TEST(Entities, ALookupNextToAnotherPlaceFindsWhatAPlainLookupFinds) {
    World world;
    Archetype& archetype = world.CreateArchetype<Health>();
    std::vector<Entity> entities;
    for (int i = 0; i < 5; ++i) {
        entities.push_back(world.CreateEntity(archetype));
        world.GetComponentRW<Health>(entities.back()).Value = i;
    }
    world.DestroyEntity(entities[2]);
    const Entity other = world.CreateEntity<Speed>();
    const ComponentLookup<Health> health(&world);
    for (const Entity previous : {entities[0], entities[1], entities[3], entities[4], other, Entity::Null()}) {
        for (const Entity e : {entities[0], entities[1], entities[2], entities[3], entities[4], other}) {
            const EntityPlace near = world.PlaceOf(e, world.PlaceOf(previous));
            const EntityPlace plain = world.PlaceOf(e);
            EXPECT_EQ(near.Chunk, plain.Chunk);
            EXPECT_EQ(near.Index, plain.Index);
            const Health* array = health.TryGetArray(near.Chunk);
            if (e == entities[2] || e == other) {
                EXPECT_EQ(array == nullptr, e == entities[2] || !world.HasComponent<Health>(e));
                continue;
            }
            ASSERT_NE(array, nullptr);
            EXPECT_EQ(array[near.Index].Value, world.GetComponent<Health>(e).Value);
        }
    }
}

TEST(Entities, ChunkJobsRunInParallelAfterTheJobsWhoseDataTheyRead) {
    World world;
    Archetype& archetype = world.CreateArchetype<Health, Speed, Active>();
    constexpr int Count = 10000;
    std::vector<Entity> entities;
    for (int i = 0; i < Count; ++i) {
        entities.push_back(world.CreateEntity(archetype));
        world.GetComponentRW<Health>(entities.back()).Value = i;
    }
    world.SetComponentEnabled<Active>(entities[10], false);

    EntityQuery& writeSpeed = world.GetQuery(World::Query().With<Health, Active>().WithRW<Speed>());
    EntityQuery& writeHealth = world.GetQuery(World::Query().With<Speed>().WithRW<Health>());
    for (int round = 0; round < 3; ++round) {
        // The second job reads Speed, which the first writes: the world orders it after the first.
        writeSpeed.ScheduleParallel([](const ChunkView& chunk) noexcept {
            const auto health = chunk.Read<Health>();
            const auto speed = chunk.Get<Speed>();
            chunk.ForEach([&](int32_t i) { speed[size_t(i)].Value = float(health[size_t(i)].Value + 1); });
        });
        writeHealth.ScheduleParallel([](const ChunkView& chunk) noexcept {
            const auto health = chunk.Get<Health>();
            const auto speed = chunk.Read<Speed>();
            chunk.ForEach([&](int32_t i) { health[size_t(i)].Value = int(speed[size_t(i)].Value); });
        });
    }
    // Reading on the main thread waits for the writer.
    EXPECT_EQ(world.GetComponent<Health>(entities[9999]).Value, 9999 + 3);
    EXPECT_EQ(world.GetComponent<Health>(entities[10]).Value, 0);
    EXPECT_GE(JobScheduler::WorkerCount(), 1);
}

TEST(Entities, JobHandlesCombineAndCompleteWithTheirDependencies) {
    std::atomic<int> stage{0};
    const JobHandle first = JobScheduler::Schedule(8, [&](int32_t) noexcept { stage.fetch_add(1); });
    int seen = -1;
    const JobHandle second = JobScheduler::Schedule(
        1, [&](int32_t) noexcept { seen = stage.load(); }, std::span<const JobHandle>(&first, 1));
    const JobHandle empty = JobScheduler::Schedule(0, [](int32_t) noexcept {});
    JobHandle::Combine(second, empty).Complete();
    EXPECT_EQ(seen, 8);
    EXPECT_TRUE(first.IsCompleted());
    EXPECT_TRUE(JobHandle().IsCompleted());
}

TEST(Entities, WithTheWorkersLimitedToNoneAJobRunsOnTheThreadThatCompletesIt) {
    JobScheduler::SetWorkerLimit(0);
    EXPECT_EQ(JobScheduler::WorkerCount(), 0);
    std::vector<std::thread::id> ran(16);
    const JobHandle job = JobScheduler::Schedule(
        int32_t(ran.size()), [&](int32_t item) noexcept { ran[size_t(item)] = std::this_thread::get_id(); });
    job.Complete();
    EXPECT_THAT(ran, ::testing::Each(std::this_thread::get_id()));
    JobScheduler::SetWorkerLimit(-1);
    EXPECT_GE(JobScheduler::WorkerCount(), 1);
}

// A thread with nothing to take watches a job in flight for a short while before it sleeps. Here the last item of the
// first job outlasts that while, so the thread completing the second job, and workers waiting to run it, may have gone
// to sleep when the first ends: they must be woken then, every time.
TEST(Entities, ThreadsThatSleptThroughALongItemAreWokenWhenItEnds) {
    for (int round = 0; round < 20; ++round) {
        std::atomic<bool> started{false};
        std::atomic<int> ran{0};
        // Item 0 holds its thread until item 1 has begun elsewhere, so that item 1 runs while another thread waits.
        const JobHandle slow = JobScheduler::Schedule(2, [&](int32_t item) noexcept {
            if (item == 0) {
                while (!started.load()) {
                    std::this_thread::yield();
                }
                return;
            }
            started = true;
            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(300);
            while (std::chrono::steady_clock::now() < until) {
            }
        });
        const JobHandle after = JobScheduler::Schedule(
            8, [&](int32_t) noexcept { ran.fetch_add(1); }, std::span<const JobHandle>(&slow, 1));
        after.Complete();
        EXPECT_TRUE(slow.IsCompleted());
        EXPECT_EQ(ran.load(), 8);
    }
}

TEST(Entities, WorldMatricesFollowTheParentChain) {
    World world;
    world.CreateSystem<LocalToWorldSystem>();
    const Entity root = world.CreateEntity<LocalTransform, LocalToWorld>();
    const Entity child = world.CreateEntity<LocalTransform, LocalToWorld, Parent>();
    world.SetComponent(root, LocalTransform{{1, 2, 3}, 2, Engine::Quaternion(1, 0, 0, 0)});
    world.SetComponent(child, LocalTransform{{1, 0, 0}, 1, Engine::Quaternion(1, 0, 0, 0)});
    world.SetComponent(child, Parent{root});
    world.Update(0);
    const LocalToWorld& matrix = world.GetComponent<LocalToWorld>(child);
    EXPECT_EQ(matrix.Position(), Engine::Vector3(3, 2, 3));
    EXPECT_FLOAT_EQ(matrix.Scale().x, 2);
}

using Errors = Captured<Engine::LogType::Error>;

// Captures the errors logged while it lives.
class CapturedErrors {
public:
    CapturedErrors() { Engine::Log::MessageReceivedThreaded.Add(&Errors::Capture); }
    ~CapturedErrors() {
        Engine::Log::MessageReceivedThreaded.Remove(&Errors::Capture);
        const std::lock_guard lock(Errors::Mutex);
        Errors::Messages.clear();
    }
    CapturedErrors(const CapturedErrors&) = delete;
    CapturedErrors& operator=(const CapturedErrors&) = delete;
    [[nodiscard]] std::vector<std::string> Take() {
        const std::lock_guard lock(Errors::Mutex);
        return std::exchange(Errors::Messages, {});
    }
};

// Each of these waited for good: for the running job, for every job (the running one among them), for a job that
// waits for this one, or for the query's last job, which is the running one. Inside a job each is refused with a line
// that says what to do instead, and returns; with the workers at work or with none (the completing thread runs all).
TEST(Entities, AWaitInsideAJobIsRefusedWithALineAndReturns) {
    // Each is logged once in a process; this test starts as a new one would.
    JobScheduler::ForgetReported();
    World world;
    for (int i = 0; i < 300; ++i) {
        world.CreateEntity<Health>();
    }
    EntityQuery& query = world.GetQuery(World::Query().WithRW<Health>());
    struct Case {
        std::string Name;
        std::string Refused;
        std::string Instead;
        // Schedules the jobs; the test then completes them.
        std::function<void()> Schedule;
    };
    JobHandle self, first, second;
    const std::vector<Case> cases = {
        {"on itself", "JobHandle::Complete", "dependency",
         [&] { self = JobScheduler::Schedule(1, [&self](int32_t) noexcept { self.Complete(); }); }},
        {"on all", "JobScheduler::CompleteAll", "dependencies",
         [&] { JobScheduler::Schedule(4, [](int32_t) noexcept { JobScheduler::CompleteAll(); }); }},
        {"in a cycle", "JobHandle::Complete", "dependency",
         [&] {
             first = JobScheduler::Schedule(1, [&second](int32_t) noexcept { second.Complete(); });
             second = JobScheduler::Schedule(1, [&first](int32_t) noexcept { first.Complete(); });
         }},
        {"by scheduling its own query", "EntityQuery::ScheduleParallel", "main thread",
         [&] {
             query.ScheduleParallel([&query](const ChunkView&) noexcept {
                 const JobHandle inner = query.ScheduleParallel([](const ChunkView&) noexcept {});
                 EXPECT_TRUE(inner.IsNull());
             });
         }},
    };
    for (const Case& test : cases) {
        for (const int workers : {0, -1}) {
            CapturedErrors errors;
            const uint64_t refusedBefore = JobScheduler::RefusedCalls();
            // Nothing runs before every handle the jobs name is set.
            JobScheduler::SetWorkerLimit(0);
            test.Schedule();
            JobScheduler::SetWorkerLimit(workers);
            JobScheduler::CompleteAll();
            world.CompleteAllJobs();
            EXPECT_GT(JobScheduler::RefusedCalls(), refusedBefore) << test.Name;
            // Logged once for each kind of job, which ran in the first round already.
            const std::vector<std::string> logged = errors.Take();
            if (workers == 0) {
                ASSERT_FALSE(logged.empty()) << test.Name;
            }
            for (const std::string& line : logged) {
                EXPECT_THAT(line, ::testing::StartsWith(test.Refused + " is refused inside a job")) << test.Name;
                EXPECT_THAT(line, ::testing::HasSubstr(test.Instead)) << test.Name;
            }
        }
    }
    JobScheduler::SetWorkerLimit(-1);
    // A job may still complete what it depends on, which is done by then.
    CapturedErrors errors;
    std::atomic<int> ran{0};
    const JobHandle before = JobScheduler::Schedule(8, [&ran](int32_t) noexcept { ran.fetch_add(1); });
    JobScheduler::Schedule(
        4,
        [&](int32_t) noexcept {
            before.Complete();
            EXPECT_EQ(ran.load(), 8);
        },
        std::span<const JobHandle>(&before, 1))
        .Complete();
    EXPECT_THAT(errors.Take(), ::testing::IsEmpty());
    EXPECT_EQ(world.GetComponent<Health>(query.ToEntityArray()[0]).Value, 100);
}

// A refusal is logged once for each member and kind of job, so that a second job making the same slip is told too, and
// every refusal is counted.
TEST(Entities, ARefusalIsLoggedForEachKindOfJobAndCountedEveryTime) {
    // Each is logged once in a process; this test starts as a new one would.
    JobScheduler::ForgetReported();
    World world;
    std::vector<Entity> entities;
    for (int i = 0; i < 200; ++i) {
        entities.push_back(world.CreateEntity<Health>());
    }
    CapturedErrors errors;
    const uint64_t before = JobScheduler::RefusedCalls();
    const auto reads = [&](auto work) { JobScheduler::Schedule(int32_t(entities.size()), work).Complete(); };
    for (int round = 0; round < 2; ++round) {
        reads([&](int32_t item) noexcept { (void)world.GetComponent<Health>(entities[size_t(item)]); });
        reads([&](int32_t item) noexcept { (void)world.GetComponent<Health>(entities[size_t(item)]); });
    }
    EXPECT_EQ(JobScheduler::RefusedCalls() - before, 4 * entities.size());
    const std::vector<std::string> logged = errors.Take();
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_NE(logged[0], logged[1]) << "each names its job";
    for (const std::string& line : logged) {
        EXPECT_THAT(line, ::testing::StartsWith("World::GetComponent is refused inside a job"));
    }
}

// From a parallel job these raced on the world's tables (a heap broken, duplicate archetypes of one set of types).
// Refused, they leave the tables as they were, and what they answer cannot make entities or match any.
TEST(Entities, ArchetypesQueriesAndSystemsAskedForInsideAParallelJobAreRefused) {
    // Each is logged once in a process; this test starts as a new one would.
    JobScheduler::ForgetReported();
    World world;
    world.CreateSystem<SeekingSystem>();
    for (int i = 0; i < 4000; ++i) {
        world.CreateEntity<Health>();
    }
    EntityQuery& query = world.GetQuery(World::Query().With<Health>());
    const size_t archetypes = world.Archetypes().size();
    CapturedErrors errors;
    CommandBuffer commands;
    std::atomic<int> matched{0};
    query
        .ScheduleParallel([&](const ChunkView&) noexcept {
            Archetype& made = world.CreateArchetype<Health, Speed, Label>();
            commands.CreateEntity(made);
            EntityQuery& asked = world.GetQuery(World::Query().With<Speed>().Without<Label>());
            matched += int(asked.Archetypes().size()) + int(world.Systems().size());
        })
        .Complete();
    EXPECT_EQ(world.Archetypes().size(), archetypes);
    EXPECT_EQ(matched, 0);
    std::vector<std::string> logged = errors.Take();
    std::ranges::sort(logged);
    ASSERT_EQ(logged.size(), 4u);
    EXPECT_THAT(logged[0], ::testing::StartsWith("EntityQuery::Archetypes is refused inside a job"));
    EXPECT_THAT(logged[1], ::testing::StartsWith("World::CreateArchetype is refused inside a job"));
    EXPECT_THAT(logged[1], ::testing::HasSubstr("OnCreate"));
    EXPECT_THAT(logged[2], ::testing::StartsWith("World::GetQuery is refused inside a job"));
    EXPECT_THAT(logged[3], ::testing::StartsWith("World::Systems is refused inside a job"));
    // The creations recorded with the refused archetype are refused in turn when played back.
    try {
        commands.Playback(world);
        ADD_FAILURE() << "played back";
    } catch (const EntityException& error) {
        EXPECT_THAT(error.what(), ::testing::HasSubstr("archetype"));
    }
    EXPECT_EQ(world.EntityCount(), 4000);
    EXPECT_TRUE(commands.IsEmpty());
    // On the main thread they work as ever.
    Archetype& made = world.CreateArchetype<Health, Speed, Label>();
    world.CreateEntity(made);
    EXPECT_EQ(world.GetQuery(World::Query().With<Label>()).CalculateEntityCount(), 1);
}

// A placeholder used to be resolved by its number alone, so a stale one, or another buffer's, named whatever entity the
// playback made with that number.
TEST(Entities, APlaceholderOfAnotherBufferOrAnEarlierPlaybackIsRefused) {
    World world;
    Archetype& archetype = world.CreateArchetype<Health>();
    CommandBuffer first;
    const Entity kept = first.CreateEntity(archetype);
    first.SetComponent(kept, Health{1});
    first.Playback(world);
    const Entity made = world.GetQuery(World::Query().With<Health>()).ToEntityArray().at(0);
    EXPECT_EQ(world.GetComponent<Health>(made).Value, 1);

    struct Slip {
        std::string Name;
        std::function<void(CommandBuffer&, Entity)> Record;
    };
    const std::vector<Slip> slips = {
        {"set", [](CommandBuffer& buffer, Entity e) { buffer.SetComponent(e, Health{-1}); }},
        {"destroy", [](CommandBuffer& buffer, Entity e) { buffer.DestroyEntity(e); }},
        {"add", [](CommandBuffer& buffer, Entity e) { buffer.AddComponent(e, Speed{-1}); }},
        {"instantiate", [](CommandBuffer& buffer, Entity e) { buffer.Instantiate(e); }},
    };
    EntityQuery& healths = world.GetQuery(World::Query().With<Health>());
    const auto valued = [&](int value) {
        return std::ranges::count_if(healths.ToEntityArray(),
                                     [&](Entity e) { return world.GetComponent<Health>(e).Value == value; });
    };
    int fresh = 0;
    for (const Slip& slip : slips) {
        // Another buffer's, not played back yet.
        CommandBuffer other;
        const Entity foreign = other.CreateEntity(archetype);
        for (const Entity stale : {kept, foreign}) {
            // It has the number of the first entity that this playback makes.
            first.SetComponent(first.CreateEntity(archetype), Health{2});
            slip.Record(first, stale);
            const int32_t count = world.EntityCount();
            try {
                first.Playback(world);
                ADD_FAILURE() << slip.Name << " was played back";
            } catch (const EntityException& error) {
                EXPECT_THAT(error.what(),
                            ::testing::HasSubstr("1 command(s) named a placeholder that is not this playback's"))
                    << slip.Name;
            }
            EXPECT_TRUE(first.IsEmpty());
            // The rest was played; the entity that the placeholder's number names in this playback was left alone.
            ++fresh;
            EXPECT_EQ(world.EntityCount(), count + 1) << slip.Name;
            EXPECT_EQ(valued(2), fresh) << slip.Name;
            EXPECT_EQ(valued(1), 1) << slip.Name;
            EXPECT_EQ(world.GetQuery(World::Query().With<Speed>()).CalculateEntityCount(), 0) << slip.Name;
        }
        // Its own placeholder is still its own.
        other.Playback(world);
        EXPECT_EQ(valued(100), &slip - slips.data() + 1);
    }
}

// Four units spawned by a job, whose values the main thread sets after it: playback met them before they existed.
TEST(Entities, AMainThreadCommandOnAPlaceholderThatAJobMadeIsPlayed) {
    World world;
    Archetype& unit = world.CreateArchetype<Health>();
    for (int i = 0; i < 4; ++i) {
        world.CreateEntity<Speed>();
    }
    CommandBuffer commands;
    std::mutex mutex;
    std::vector<Entity> spawned;
    world.GetQuery(World::Query().With<Speed>())
        .ScheduleParallel([&](const ChunkView& chunk) noexcept {
            chunk.ForEach([&](int32_t) {
                const Entity made = commands.CreateEntity(unit);
                const std::lock_guard lock(mutex);
                spawned.push_back(made);
            });
        })
        .Complete();
    ASSERT_EQ(spawned.size(), 4u);
    for (const Entity e : spawned) {
        commands.SetComponent(e, Health{7});
        commands.AddComponent(e, Label{"unit"});
        // Named by the main thread as a template too: the copy is made once its template is.
        commands.SetComponent(commands.Instantiate(e), Health{8});
    }
    commands.Playback(world);
    const auto units = world.GetQuery(World::Query().With<Health>()).ToEntityArray();
    ASSERT_EQ(units.size(), 8u);
    EXPECT_EQ(std::ranges::count_if(units, [&](Entity e) { return world.GetComponent<Health>(e).Value == 7; }), 4);
    EXPECT_EQ(std::ranges::count_if(units, [&](Entity e) { return world.GetComponent<Health>(e).Value == 8; }), 4);
    EXPECT_EQ(world.GetQuery(World::Query().With<Health, Label>()).CalculateEntityCount(), 8);
}

// A main-thread command on a job's entity is played after that job's commands and before a later job's, as they were
// recorded; one on a placeholder whose entity is never made is reported.
TEST(Entities, AMainThreadCommandOnAJobsPlaceholderIsPlayedBetweenThatJobAndTheNext) {
    World world;
    Archetype& unit = world.CreateArchetype<Health>();
    world.CreateEntity<Speed>();
    CommandBuffer commands;
    Entity made;
    EntityQuery& speeds = world.GetQuery(World::Query().With<Speed>());
    speeds
        .ScheduleParallel([&](const ChunkView&) noexcept {
            made = commands.CreateEntity(unit);
            commands.AddComponent(made, Label{"early"});
        })
        .Complete();
    // A placeholder of this round made up by the caller: its number was never handed out.
    const Entity never{made.Index - 10, made.Version};
    commands.AddComponent(made, Speed{1});
    commands.RemoveComponent<Label>(made);
    commands.SetComponent(never, Health{1});
    speeds.ScheduleParallel([&](const ChunkView&) noexcept { commands.RemoveComponent<Speed>(made); }).Complete();
    try {
        commands.Playback(world);
        ADD_FAILURE() << "the command on an entity never made was played in silence";
    } catch (const EntityException& error) {
        EXPECT_THAT(error.what(), ::testing::HasSubstr(
                                      "1 command(s) named a placeholder of this buffer whose entity was never made"));
    }
    const auto units = world.GetQuery(World::Query().With<Health>()).ToEntityArray();
    ASSERT_EQ(units.size(), 1u);
    EXPECT_FALSE(world.HasComponent<Label>(units[0])) << "the job's AddComponent came before the main thread's Remove";
    EXPECT_FALSE(world.HasComponent<Speed>(units[0])) << "the later job's RemoveComponent came after the Add";
}

// A scene reload: the next world's first entity had the number and version of the last world's.
TEST(Entities, AHandleOrABufferKeptPastItsWorldsEndActsOnNothingInTheNext) {
    auto first = std::make_unique<World>("first");
    const Entity kept = first->CreateEntity<Health>();
    CommandBuffer keptCommands;
    keptCommands.DestroyEntity(kept);
    keptCommands.AddComponent(kept, Speed{1});
    keptCommands.SetComponent(kept, Health{-1});
    first.reset();

    World next("next");
    const Entity e = next.CreateEntity<Health>();
    ASSERT_EQ(e.Index, kept.Index);
    EXPECT_FALSE(next.Exists(kept));
    EXPECT_FALSE(next.HasComponent<Health>(kept));
    EXPECT_EQ(next.TryGetSlot(kept, TypeIdOf<Health>()), nullptr);
    EXPECT_THROW(static_cast<void>(next.GetComponent<Health>(kept)), EntityException);
    next.DestroyEntity(kept);
    keptCommands.Playback(next);
    ASSERT_TRUE(next.Exists(e));
    EXPECT_FALSE(next.HasComponent<Speed>(e));
    EXPECT_EQ(next.GetComponent<Health>(e).Value, 100);
    // A lookup kept past its world reads nothing of the freed store.
    {
        auto ended = std::make_unique<World>("ended");
        const Entity inEnded = ended->CreateEntity<Health>();
        const ComponentLookup<Health> keptLookup(ended.get());
        const auto keptWriter = ComponentLookup<Health>::ForWrite(*ended);
        ASSERT_NE(keptLookup.TryGet(inEnded), nullptr);
        ended.reset();
        EXPECT_EQ(keptLookup.TryGet(inEnded), nullptr);
        EXPECT_FALSE(keptLookup.HasComponent(inEnded));
        EXPECT_EQ(keptWriter.TryGetRW(inEnded), nullptr);
    }
    // The same between two worlds that live side by side.
    World other("other");
    const Entity foreign = other.CreateEntity<Health>();
    ASSERT_EQ(foreign.Index, e.Index);
    EXPECT_FALSE(next.Exists(foreign));
    EXPECT_FALSE(ComponentLookup<Health>(&next).HasComponent(foreign));
}

// A query that game code made ended before the job it scheduled ran, and the job read the freed query.
TEST(Entities, AQueryMadeByGameCodeWaitsForItsJobAsItEnds) {
    World world;
    world.CreateEntity<Health>();
    std::atomic<int32_t> seen{0};
    JobScheduler::SetWorkerLimit(0);
    {
        EntityQuery query(world, World::Query().WithRW<Health>());
        (void)query.ScheduleParallel([&seen](const ChunkView& view) noexcept { seen += view.Count(); });
    }
    const int32_t atItsEnd = seen;
    world.CompleteAllJobs();
    JobScheduler::SetWorkerLimit(-1);
    EXPECT_EQ(atItsEnd, 1);
}

// An archetype kept past its world (in a static, across a scene reload) made entities in a freed chunk.
// Game code holds an archetype the world answered: it may read it, and only the world changes its chunks.
template <class A>
concept ChangesChunks = requires(A& archetype, Chunk& chunk) {
    archetype.ChunkWithRoom(0u);
    archetype.ReleaseIfEmpty(chunk);
    archetype.SetOwnerWorld(nullptr);
};

TEST(Entities, AnArchetypeIsReadOutsideItsWorldAndAColumnItLacksIsRefused) {
    static_assert(!ChangesChunks<Archetype>);
    World world;
    const Entity entity = world.CreateEntity<Health>();
    const Archetype& archetype = *world.ArchetypeOf(entity);
    EXPECT_EQ(archetype.Info(archetype.ColumnOf(TypeIdOf<Health>())).Id, TypeIdOf<Health>());
    for (const int32_t column : {archetype.ColumnOf(TypeIdOf<Speed>()), int32_t(archetype.Types().size()), INT32_MAX}) {
        try {
            (void)archetype.Info(column);
            ADD_FAILURE() << "column " << column << " answered";
        } catch (const EntityException& error) {
            EXPECT_THAT(error.what(), ::testing::HasSubstr("is outside the archetype's")) << column;
        }
    }
}

TEST(Entities, AnArchetypeOfAnotherOrAnEndedWorldIsRefused) {
    World current("current");
    Archetype& own = current.CreateArchetype<Health>();
    current.CreateEntity(own);
    auto other = std::make_unique<World>("other");
    Archetype& foreign = other->CreateArchetype<Health, Speed>();
    const auto refusedIn = [&](World& world, Archetype& archetype) {
        const int32_t count = world.EntityCount();
        EXPECT_FALSE(world.Owns(archetype));
        try {
            world.CreateEntity(archetype);
            ADD_FAILURE() << "made";
        } catch (const EntityException& error) {
            EXPECT_THAT(error.what(), ::testing::HasSubstr("not one of world \"current\"'s"));
        }
        CommandBuffer commands;
        const Entity made = commands.CreateEntity(archetype);
        commands.SetComponent(made, Health{5});
        commands.CreateEntity(own);
        try {
            commands.Playback(world);
            ADD_FAILURE() << "played back";
        } catch (const EntityException& error) {
            EXPECT_THAT(error.what(), ::testing::HasSubstr("1 creation(s) named an archetype that is not world "
                                                           "\"current\"'s"));
        }
        EXPECT_EQ(world.EntityCount(), count + 1);
    };
    refusedIn(current, foreign);
    other.reset();
    refusedIn(current, foreign);
    EXPECT_TRUE(current.Owns(own));
    EXPECT_EQ(current.GetQuery(World::Query().With<Speed>()).CalculateEntityCount(), 0);
}

// Whether a buffer holds anything was read from a job under the jobs' lock, while the main thread, which records
// without it, went on recording into the same buffer: the two raced on its list of commands.
TEST(Entities, ABufferAskedWhetherItIsEmptyFromAJobWhileTheMainThreadRecordsAnswersRight) {
    World world;
    Archetype& archetype = world.CreateArchetype<Health>();
    for (int i = 0; i < 2000; ++i) {
        world.CreateEntity(archetype);
    }
    EntityQuery& query = world.GetQuery(World::Query().With<Health>());
    CommandBuffer commands;
    std::atomic<int> wrong{0};
    const JobHandle job = query.ScheduleParallel([&commands, &wrong](const ChunkView& chunk) noexcept {
        for (const Entity e : chunk.Entities()) {
            commands.SetComponent(e, Health{1});
            wrong += commands.IsEmpty() ? 1 : 0;
        }
    });
    for (int i = 0; i < 2000; ++i) {
        commands.CreateEntity(archetype);
        wrong += commands.IsEmpty() ? 1 : 0;
    }
    job.Complete();
    EXPECT_EQ(wrong, 0);
    EXPECT_FALSE(commands.IsEmpty());
    commands.Playback(world);
    EXPECT_TRUE(commands.IsEmpty());
    EXPECT_EQ(world.EntityCount(), 4000);
}

// What a job's work holds is destroyed when its last item ends. It was destroyed with the scheduler's lock held, so a
// destructor that asked the scheduler anything (a handle's state, a new job) waited for that lock for good. It is part
// of the job: a wait there that cannot end is refused as in the job's items.
TEST(Entities, AJobsWorkMayUseTheSchedulerAsItIsDestroyed) {
    JobScheduler::ForgetReported();
    CapturedErrors errors;
    struct Asks {
        Asks(JobHandle done, std::shared_ptr<std::atomic<int>> asked, JobHandle* self)
            : Done(done), Asked(std::move(asked)), Self(self) {}
        Asks(Asks&&) noexcept = default;
        Asks(const Asks&) = delete;
        Asks& operator=(const Asks&) = delete;
        Asks& operator=(Asks&&) = delete;
        JobHandle Done;
        std::shared_ptr<std::atomic<int>> Asked;
        JobHandle* Self = nullptr;
        ~Asks() {
            if (Asked) {
                *Asked += Done.IsCompleted() ? 1 : 0;
                JobScheduler::Schedule(1, [asked = Asked](int32_t) noexcept { *asked += 1; });
                Self->Complete();
            }
        }
    };
    for (const int workers : {0, -1}) {
        const JobHandle done = JobScheduler::Schedule(1, [](int32_t) noexcept {});
        done.Complete();
        auto asked = std::make_shared<std::atomic<int>>(0);
        JobHandle self;
        Asks asks{done, asked, &self};
        // Nothing runs before the handle that the work names is set.
        JobScheduler::SetWorkerLimit(0);
        self = JobScheduler::Schedule(4, [asks = std::move(asks)](int32_t) noexcept { (void)asks; });
        JobScheduler::SetWorkerLimit(workers);
        self.Complete();
        JobScheduler::CompleteAll();
        EXPECT_EQ(*asked, 2) << workers;
    }
    JobScheduler::SetWorkerLimit(-1);
    const std::vector<std::string> logged = errors.Take();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_THAT(logged[0], ::testing::StartsWith("JobHandle::Complete is refused inside a job"));
}

// A system whose update updated its world again recursed until the stack ran out.
class ReupdatingSystem : public SystemBase {
public:
    int Updates = 0;
    std::string Refused;

protected:
    void OnUpdate() override {
        ++Updates;
        try {
            GetWorld().Update(0);
        } catch (const EntityException& error) {
            Refused = error.what();
        }
    }
};

TEST(Entities, AWorldUpdatedFromOneOfItsSystemsRefusesIt) {
    World world;
    ReupdatingSystem& system = world.CreateSystem<ReupdatingSystem>();
    world.Update(0.5f);
    EXPECT_EQ(system.Updates, 1);
    EXPECT_THAT(system.Refused, ::testing::StartsWith("World::Update: the world is updating its systems"));
    EXPECT_DOUBLE_EQ(world.Time().ElapsedTime, 0.5);
    world.Update(0.5f);
    EXPECT_EQ(system.Updates, 2);
}

// A system that updates itself from its own callbacks: once its update looped until the stack ran out.
class SelfUpdatingSystem : public SystemBase {
public:
    int Updates = 0;
    // Kept past the system's end, which its OnDestroy's refusal comes before.
    static inline std::vector<std::string> Refused;
    void Require(EntityQuery& query) { RequireForUpdate(query); }

protected:
    void OnCreate() override { TryUpdate(); }
    void OnUpdate() override {
        ++Updates;
        TryUpdate();
    }
    void OnDestroy() override { TryUpdate(); }

private:
    void TryUpdate() {
        try {
            Update();
        } catch (const EntityException& error) {
            Refused.emplace_back(error.what());
        }
    }
};

TEST(Entities, ASystemUpdatedFromItsOwnCallbacksOrInsideAJobRefusesIt) {
    JobScheduler::ForgetReported();
    SelfUpdatingSystem::Refused.clear();
    {
        World world;
        world.CreateEntity<Health>();
        SelfUpdatingSystem& system = world.CreateSystem<SelfUpdatingSystem>();
        world.Update(0.5f);
        EXPECT_EQ(system.Updates, 1);
        // Inside a job, neither its update nor a query it would need is taken.
        EntityQuery& none = world.GetQuery(World::Query().With<Speed>());
        CapturedErrors errors;
        const uint64_t before = JobScheduler::RefusedCalls();
        world.GetQuery(World::Query().With<Health>())
            .ScheduleParallel([&](const ChunkView&) noexcept {
                system.Update();
                system.Require(none);
            })
            .Complete();
        EXPECT_EQ(JobScheduler::RefusedCalls() - before, 2u);
        std::vector<std::string> logged = errors.Take();
        std::ranges::sort(logged);
        ASSERT_EQ(logged.size(), 2u);
        EXPECT_THAT(logged[0], ::testing::StartsWith("SystemBase::RequireForUpdate is refused inside a job"));
        EXPECT_THAT(logged[1], ::testing::StartsWith("SystemBase::Update is refused inside a job"));
        EXPECT_EQ(system.Updates, 1);
        EXPECT_TRUE(system.ShouldRun());
        // On the main thread, both work as ever.
        system.Update();
        EXPECT_EQ(system.Updates, 2);
        system.Require(none);
        EXPECT_FALSE(system.ShouldRun());
        world.DestroySystem(system);
    }
    const std::vector<std::string>& refused = SelfUpdatingSystem::Refused;
    ASSERT_EQ(refused.size(), 4u);
    EXPECT_THAT(refused[0], ::testing::HasSubstr("its OnCreate is running"));
    EXPECT_THAT(refused[1], ::testing::HasSubstr("this is its own OnUpdate"));
    EXPECT_THAT(refused[2], ::testing::HasSubstr("this is its own OnUpdate"));
    EXPECT_THAT(refused[3], ::testing::HasSubstr("its OnDestroy has begun"));
}

// A system that names its order and is switched from wherever a test asks, and says the order its world updated in.
class OrderedSystem : public SystemBase {
public:
    static inline std::vector<std::string> Updated;
    std::function<void(OrderedSystem&)> OnUpdateHook;
    template <class S>
    void NameAfter() {
        UpdateAfter<S>();
    }
    template <class S>
    void NameBefore() {
        UpdateBefore<S>();
    }

protected:
    void OnUpdate() override {
        Updated.emplace_back(Name());
        if (OnUpdateHook) {
            OnUpdateHook(*this);
        }
    }
    [[nodiscard]] virtual const char* Name() const = 0;
};
class FirstSystem final : public OrderedSystem {
    [[nodiscard]] const char* Name() const override { return "first"; }
};
class SecondSystem final : public OrderedSystem {
    [[nodiscard]] const char* Name() const override { return "second"; }
};

// A per-instance material value, as game code's overrides are.
struct Tint {
    static constexpr std::string_view MaterialProperty = "_Tint";
    float value = 0;
};
struct Glow {
    static constexpr std::string_view MaterialProperty = "_Glow";
    Engine::Vector4 value;
};

// Each was taken from a job while the main thread read it: a system switched on or off, its order and the graphics
// system's overrides. Inside a job each is refused with a line, and changes nothing; on the main thread each works.
TEST(Entities, ASystemsSwitchOrderAndOverridesAreRefusedInsideAJob) {
    JobScheduler::ForgetReported();
    World world;
    world.CreateEntity<Health>();
    FirstSystem& first = world.CreateSystem<FirstSystem>();
    EntitiesGraphicsSystem& graphics = world.CreateSystem<EntitiesGraphicsSystem>();
    CapturedErrors errors;
    const uint64_t before = JobScheduler::RefusedCalls();
    world.GetQuery(World::Query().With<Health>())
        .ScheduleParallel([&](const ChunkView&) noexcept {
            first.SetEnabled(false);
            first.NameAfter<SecondSystem>();
            first.NameBefore<SecondSystem>();
            graphics.AddOverride<Tint>();
        })
        .Complete();
    EXPECT_EQ(JobScheduler::RefusedCalls() - before, 4u);
    std::vector<std::string> logged = errors.Take();
    std::ranges::sort(logged);
    ASSERT_EQ(logged.size(), 4u);
    EXPECT_THAT(logged[0], ::testing::StartsWith("EntitiesGraphicsSystem::AddOverride is refused inside a job"));
    EXPECT_THAT(logged[1], ::testing::StartsWith("SystemBase::SetEnabled is refused inside a job"));
    EXPECT_THAT(logged[2], ::testing::StartsWith("SystemBase::UpdateAfter is refused inside a job"));
    EXPECT_THAT(logged[3], ::testing::StartsWith("SystemBase::UpdateBefore is refused inside a job"));
    EXPECT_TRUE(first.Enabled());
    EXPECT_TRUE(first.After().empty());
    EXPECT_TRUE(first.Before().empty());

    first.SetEnabled(false);
    first.NameAfter<SecondSystem>();
    first.NameBefore<SecondSystem>();
    EXPECT_FALSE(first.Enabled());
    EXPECT_EQ(first.After().size(), 1u);
    EXPECT_EQ(first.Before().size(), 1u);
}

// An order named after the system was made, from its own update, went unread: the world kept the order it had sorted
// before. It holds from the next update on, and a type named twice is named once.
TEST(Entities, AnOrderNamedInASystemsOwnUpdateOrdersTheNextUpdate) {
    OrderedSystem::Updated.clear();
    World world;
    FirstSystem& first = world.CreateSystem<FirstSystem>();
    world.CreateSystem<SecondSystem>();
    first.OnUpdateHook = [](OrderedSystem& self) {
        self.NameAfter<SecondSystem>();
        self.NameAfter<SecondSystem>();
    };
    world.Update(0.1f);
    world.Update(0.1f);
    EXPECT_THAT(OrderedSystem::Updated, ElementsAre("first", "second", "second", "first"));
    EXPECT_EQ(first.After().size(), 1u);
}

// The graphics system sized each group's values by the overrides it had when the group was first drawn: one added
// after that was read past the end of every group's values.
TEST(Entities, AnOverrideAddedAfterTheFirstDrawReachesEveryGroup) {
    World world;
    EntitiesGraphicsSystem& graphics = world.CreateSystem<EntitiesGraphicsSystem>();
    graphics.AddOverride<Tint>();
    auto arrays = std::make_shared<RenderMeshArray::Arrays>();
    arrays->Materials.push_back(Engine::Material::Create(Engine::Shader::Error()));
    arrays->Meshes.push_back(Engine::Mesh::CreateQuad({0, 0, 1, 1}));
    for (int i = 0; i < 3; ++i) {
        const Entity drawn = world.CreateEntity<MaterialMeshInfo, RenderMeshArray, LocalToWorld, Tint, Glow>();
        world.SetComponent(drawn, MaterialMeshInfo{0, 0, 0});
        world.SetComponent(drawn, RenderMeshArray{arrays});
        world.SetComponent(drawn, Tint{float(i)});
    }
    world.Update(0.1f);
    EXPECT_EQ(graphics.DrawCalls(), 1);
    graphics.AddOverride<Glow>();
    graphics.AddOverride<Glow>();
    graphics.AddOverride<Tint>();
    world.Update(0.1f);
    EXPECT_EQ(graphics.DrawCalls(), 1);
}

// A system that owns a helper and ends it with itself, and may be told to end itself from its own OnDestroy.
class OwningSystem : public SystemBase {
public:
    SystemBase* Helper = nullptr;
    bool EndsItselfAgain = false;
    std::vector<std::string>* Ended = nullptr;
    std::string Name;

protected:
    void OnUpdate() override {}
    void OnDestroy() override {
        Ended->push_back(Name);
        if (Helper) {
            GetWorld().DestroySystem(*std::exchange(Helper, nullptr));
        }
        if (EndsItselfAgain) {
            GetWorld().DestroySystem(*this);
        }
    }
};
class HelperSystem : public OwningSystem {};
class OtherHelperSystem : public OwningSystem {};

// A system's OnDestroy that destroyed another system (a helper it owns), or itself again, erased from the world's list
// of systems while the call that ended it held a place in that list: the wrong system was dropped, or one ended twice.
TEST(Entities, ASystemThatDestroysSystemsAsItEndsEndsEachOnce) {
    for (const bool helperFirst : {true, false}) {
        for (const bool byWorld : {false, true}) {
            std::vector<std::string> ended;
            auto world = std::make_unique<World>();
            const auto make = [&]<class S>(std::type_identity<S>, std::string name) -> S& {
                S& system = world->CreateSystem<S>();
                system.Ended = &ended;
                system.Name = std::move(name);
                return system;
            };
            OwningSystem* helper = nullptr;
            if (helperFirst) {
                helper = &make(std::type_identity<HelperSystem>(), "helper");
            }
            OwningSystem& owner = make(std::type_identity<OwningSystem>(), "owner");
            if (!helperFirst) {
                helper = &make(std::type_identity<HelperSystem>(), "helper");
            }
            OtherHelperSystem& bystander = make(std::type_identity<OtherHelperSystem>(), "bystander");
            owner.Helper = helper;
            owner.EndsItselfAgain = true;
            const std::string form = std::string(helperFirst ? "helper first" : "helper last") +
                                     (byWorld ? ", by the world's end" : ", by DestroySystem");
            if (byWorld) {
                world.reset();
                std::ranges::sort(ended);
                EXPECT_THAT(ended, ElementsAre("bystander", "helper", "owner")) << form;
                continue;
            }
            world->DestroySystem(owner);
            EXPECT_THAT(ended, ElementsAre("owner", "helper")) << form;
            const std::vector<SystemBase*> left = world->Systems();
            EXPECT_THAT(left, ElementsAre(&bystander)) << form;
            EXPECT_EQ(world->GetSystem<HelperSystem>(), nullptr) << form;
        }
    }
}

// A playback made while a job of the world still recorded into the buffer took the job's commands from under it: what
// the job recorded later stayed for the next playback, or raced with this one. Like every structural change, it first
// completes the world's jobs.
TEST(Entities, APlaybackCompletesTheWorldsJobsThatRecordIntoItsBuffer) {
    World world;
    Archetype& archetype = world.CreateArchetype<Health>();
    for (int i = 0; i < 500; ++i) {
        world.CreateEntity(archetype);
    }
    EntityQuery& query = world.GetQuery(World::Query().With<Health>());
    CommandBuffer commands;
    for (const int workers : {0, -1}) {
        JobScheduler::SetWorkerLimit(workers);
        const int32_t before = world.EntityCount();
        query.ScheduleParallel([&commands, &archetype](const ChunkView& chunk) noexcept {
            for (int32_t i = 0; i < chunk.Count(); ++i) {
                commands.SetComponent(commands.CreateEntity(archetype), Health{7});
            }
        });
        commands.Playback(world);
        EXPECT_TRUE(commands.IsEmpty()) << workers;
        EXPECT_EQ(world.EntityCount(), 2 * before) << workers;
    }
    JobScheduler::SetWorkerLimit(-1);
}

// A scheduled job read its query's change filter when it ran, so a filter changed on the main thread meanwhile (reset
// after scheduling, say) raced with the job and decided which chunks it saw. The job applies the filter it was
// scheduled with.
TEST(Entities, AJobAppliesTheChangeFilterItWasScheduledWith) {
    World world;
    for (int i = 0; i < 500; ++i) {
        world.CreateEntity<Health, Speed>();
    }
    EntityQuery& query = world.GetQuery(World::Query().With<Health>().WithRW<Speed>());
    // Nothing has written Health since this version.
    query.SetLastVersion(world.GlobalVersion() + 1);
    for (const int workers : {0, -1}) {
        JobScheduler::SetWorkerLimit(workers);
        std::atomic<int> seen{0};
        query.SetChangeFilter<Health>();
        const JobHandle filtered =
            query.ScheduleParallel([&seen](const ChunkView& chunk) noexcept { seen += chunk.Count(); });
        query.ResetFilter();
        filtered.Complete();
        EXPECT_EQ(seen, 0) << workers;
        const JobHandle unfiltered =
            query.ScheduleParallel([&seen](const ChunkView& chunk) noexcept { seen += chunk.Count(); });
        query.SetChangeFilter<Health>();
        unfiltered.Complete();
        query.ResetFilter();
        EXPECT_EQ(seen, 500) << workers;
    }
    JobScheduler::SetWorkerLimit(-1);
}

// The forms by type id of IsComponentEnabled and SetComponentEnabled neither waited for the jobs that switch the
// component nor were refused inside a job, where they raced with the jobs that read the bits.
TEST(Entities, EnabledStatesByTypeIdWaitForJobsAndAreRefusedInAJob) {
    World world;
    std::vector<Entity> entities;
    for (int i = 0; i < 300; ++i) {
        entities.push_back(world.CreateEntity<Active, Health>());
    }
    const TypeId active = TypeIdOf<Active>();
    EntityQuery& query = world.GetQuery(World::Query().WithPresentRW<Active>());
    JobScheduler::SetWorkerLimit(0);
    query.ScheduleParallel([](const ChunkView& chunk) noexcept {
        for (int32_t i = 0; i < chunk.Count(); ++i) {
            chunk.SetEnabled<Active>(i, false);
        }
    });
    EXPECT_FALSE(world.IsEnabled(entities[0], active)) << "read before the job that switches it ran";
    JobScheduler::SetWorkerLimit(-1);

    const uint64_t refused = JobScheduler::RefusedCalls();
    JobScheduler::Schedule(int32_t(entities.size()), [&](int32_t item) noexcept {
        world.SetEnabled(entities[size_t(item)], active, true);
        EXPECT_FALSE(world.IsEnabled(entities[size_t(item)], active));
    }).Complete();
    EXPECT_EQ(JobScheduler::RefusedCalls() - refused, 2 * entities.size());
    EXPECT_EQ(query.CalculateEntityCount(), 300);
    EXPECT_EQ(world.GetQuery(World::Query().With<Active>()).CalculateEntityCount(), 0);
    world.SetEnabled(entities[0], active, true);
    EXPECT_TRUE(world.IsComponentEnabled<Active>(entities[0]));
}

// Two megabytes: each frame that carried it by value through a playback was larger than a thread's stack under ASan.
struct Huge {
    std::array<uint8_t, 2 << 20> Bytes;
};

TEST(Entities, AComponentOfMegabytesTravelsThroughABufferWithoutCrossingTheStack) {
    World world;
    const Entity e = world.CreateEntity<Health>();
    const auto value = std::make_unique<Huge>();
    value->Bytes.fill(7);
    value->Bytes.back() = 9;
    CommandBuffer commands;
    commands.AddComponent(e, *value);
    const Entity made = commands.CreateEntity(world.CreateArchetype<Huge>());
    commands.SetComponent(made, *value);
    commands.AddComponent<Huge>(world.CreateEntity<Speed>());
    commands.Playback(world);
    for (const Entity holder :
         {e, world.GetQuery(World::Query().With<Huge>().Without<Health, Speed>()).ToEntityArray().at(0)}) {
        const Huge& held = world.GetComponent<Huge>(holder);
        EXPECT_EQ(held.Bytes.front(), 7);
        EXPECT_EQ(held.Bytes.back(), 9);
    }
    const Entity blank = world.GetQuery(World::Query().With<Huge, Speed>()).ToEntityArray().at(0);
    EXPECT_EQ(world.GetComponent<Huge>(blank).Bytes.back(), 0);
    world.GetComponentRW<Huge>(e).Bytes.back() = 1;
    world.AddComponent<Huge>(e);
    EXPECT_EQ(world.GetComponent<Huge>(e).Bytes.back(), 0) << "added again, it is a new one";
}

// One past a full chunk is bit 64: entity 0 was switched off, and UBSan saw the shift.
TEST(Entities, AChunkViewRefusesAnIndexOutsideItsChunk) {
    using Asserts = Captured<Engine::LogType::Assert>;
    JobScheduler::ForgetReported();
    {
        const std::lock_guard lock(Asserts::Mutex);
        Asserts::Messages.clear();
    }
    Engine::Log::MessageReceivedThreaded.Add(&Asserts::Capture);
    World world;
    Archetype& archetype = world.CreateArchetype<Active>();
    for (int i = 0; i < archetype.Capacity(); ++i) {
        world.CreateEntity(archetype);
    }
    int32_t count = 0;
    world.GetQuery(World::Query().WithPresentRW<Active>()).ForEachChunk([&](const ChunkView& chunk) {
        count = chunk.Count();
        for (const int32_t outside : {-1, chunk.Count(), chunk.Count() + 1, 1000}) {
            chunk.SetEnabled<Active>(outside, false);
            EXPECT_FALSE(chunk.IsEnabled<Active>(outside));
        }
    });
    Engine::Log::MessageReceivedThreaded.Remove(&Asserts::Capture);
    EXPECT_EQ(count, archetype.Capacity());
    EXPECT_EQ(world.GetQuery(World::Query().With<Active>()).CalculateEntityCount(), count);
    const std::lock_guard lock(Asserts::Mutex);
    ASSERT_THAT(Asserts::Messages, ::testing::SizeIs(1));
    EXPECT_THAT(Asserts::Messages[0], ::testing::HasSubstr("outside its chunk of"));
}

struct Follower final : SystemBase {
    void OnCreate() override { UpdateAfter<First>(); }
    void OnUpdate() override { g_Trace.push_back("follower"); }
};
// Ends itself as it is made, as a system may that finds nothing to do.
struct Quitter final : SystemBase {
    void OnCreate() override { GetWorld().DestroySystem(*this); }
    void OnUpdate() override { g_Trace.push_back("quitter"); }
};
struct Failing final : SystemBase {
    void OnCreate() override {
        static_cast<void>(GetQuery(World::Query().With<Health>()));
        throw EntityException("not today");
    }
    void OnUpdate() override { g_Trace.push_back("failing"); }
};

// Schedules a walk over its own query, and over its own members, before it refuses to be made.
struct FailingAfterAJob final : SystemBase {
    int32_t Seen = 0;
    void OnCreate() override {
        EntityQuery& query = GetQuery(World::Query().With<Health>());
        Dependency =
            query.ScheduleParallel([this](const ChunkView& chunk) noexcept { Seen += chunk.Count(); }, Dependency);
        throw EntityException("not today");
    }
    void OnUpdate() override {}
};

// Its job ran on the freed system and query (ASan): the system was let go as OnCreate threw, with the job still to
// run. With no workers the job waits for the main thread, so it runs after the throw whatever the machine's speed.
TEST(Entities, AJobScheduledByAnOnCreateThatThrowsIsDoneBeforeTheSystemIsLetGo) {
    World world;
    world.CreateEntity<Health>();
    JobScheduler::SetWorkerLimit(0);
    EXPECT_THROW(world.CreateSystem<FailingAfterAJob>(), EntityException);
    world.CompleteAllJobs();
    JobScheduler::CompleteAll();
    JobScheduler::SetWorkerLimit(-1);
    EXPECT_EQ(world.GetSystem<FailingAfterAJob>(), nullptr);
    world.Update(0);
}

// Requires a query of another world, which the test ends while this system still runs.
struct Stranger final : SystemBase {
    static inline EntityQuery* Foreign = nullptr;
    void OnCreate() override { RequireForUpdate(*Foreign); }
    void OnUpdate() override { g_Trace.push_back("stranger"); }
};

TEST(Entities, ASystemThatRequiresAQueryOfAnotherWorldIsRefused) {
    World world("own");
    auto other = std::make_unique<World>("other");
    other->CreateEntity<Health>();
    Stranger::Foreign = &other->GetQuery(World::Query().With<Health>());
    EXPECT_THAT([&] { world.CreateSystem<Stranger>(); },
                ::testing::ThrowsMessage<EntityException>(::testing::HasSubstr("the query is one of world \"other\"")));
    other.reset();
    world.Update(0);
    EXPECT_EQ(world.GetSystem<Stranger>(), nullptr);
}

TEST(Entities, ASystemTypeIsCreatedOnceAndNeverAnsweredFreed) {
    World world;
    world.CreateSystem<Follower>();
    First& first = world.CreateSystem<First>();
    EXPECT_THAT([&] { world.CreateSystem<First>(); },
                ::testing::ThrowsMessage<EntityException>(::testing::HasSubstr("has a system of type")));
    EXPECT_EQ(world.GetSystem<First>(), &first);
    EXPECT_THAT([&] { world.CreateSystem<Quitter>(); },
                ::testing::ThrowsMessage<EntityException>(::testing::HasSubstr("OnCreate is running")));
    EXPECT_THROW(world.CreateSystem<Failing>(), EntityException);
    EXPECT_EQ(world.GetSystem<Quitter>(), nullptr);
    EXPECT_EQ(world.GetSystem<Failing>(), nullptr);
    EXPECT_EQ(world.Systems().size(), 2u);
    g_Trace.clear();
    world.Update(0);
    EXPECT_THAT(g_Trace, ElementsAre("first", "follower"));

    // Its queries would be freed under a walk over one of them.
    auto& counter = world.CreateSystem<Counter>();
    world.CreateEntity<Health>();
    counter.Query->ForEachChunk([&](const ChunkView&) {
        EXPECT_THAT([&] { world.DestroySystem(counter); },
                    ::testing::ThrowsMessage<EntityException>(::testing::HasSubstr("being walked")));
    });
    world.DestroySystem(counter);
    EXPECT_EQ(world.GetSystem<Counter>(), nullptr);
}

// One update of NaN seconds made the world's clock, and every position a system advances by the step, NaN for good.
TEST(Entities, AnUpdateOfATimeStepThatIsNoNumberLetsTimeStand) {
    using Errors = Captured<Engine::LogType::Error>;
    {
        const std::lock_guard lock(Errors::Mutex);
        Errors::Messages.clear();
    }
    Engine::Log::MessageReceivedThreaded.Add(&Errors::Capture);
    World world("clock");
    world.Update(0.5f);
    for (const float step : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity()}) {
        world.Update(step);
        EXPECT_EQ(world.Time().DeltaTime, 0) << step;
        EXPECT_EQ(world.Time().ElapsedTime, 0.5) << step;
    }
    world.Update(0.25f);
    Engine::Log::MessageReceivedThreaded.Remove(&Errors::Capture);
    EXPECT_EQ(world.Time().ElapsedTime, 0.75);
    const std::lock_guard lock(Errors::Mutex);
    EXPECT_THAT(Errors::Messages, ElementsAre(::testing::HasSubstr("World::Update of world \"clock\" was given a "
                                                                   "time step of nan s")));
    Errors::Messages.clear();
}

} // namespace
