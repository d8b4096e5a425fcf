// Every public call of the world, its queries, lookups and command buffers, made each wrong way that applies to it:
// from a job, from inside its own callback, with a handle kept past its world's end, with another world's handle,
// twice, and with a placeholder made on another thread. Each must end in the call's own refusal (its EntityException,
// or its error in the log), or the right answer, as its row says; a crash or a sanitizer report fails the binary. The
// table is held to the headers: a class of the world's headers, or a public member of one, with no row fails the test,
// so a call added later joins the sweep.

#include "base/text/Regex.h"
#include "platform/engine/Log.h"
#include "platform/entities/CommandBuffer.h"
#include "platform/entities/EntitiesGraphics.h"
#include "platform/entities/System.h"
#include "platform/entities/Transforms.h"
#include "support/main/Folders.h"
#include "support/main/Process.h"
#include "support/main/Soak.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace Engine::Entities;

struct Health {
    int Value = 100;
};
struct Active {
    static constexpr bool Enableable = true;
};
struct Item {
    int Value = 0;
};
struct Tint {
    static constexpr std::string_view MaterialProperty = "_Tint";
    float value = 0;
};

enum Misuse : unsigned {
    FromJob = 1,
    FromCallback = 2,
    AfterWorldEnded = 4,
    OfAnotherWorld = 8,
    Twice = 16,
    ThreadPlaceholder = 32,
};
constexpr unsigned NoHandle = FromJob | FromCallback | Twice;
constexpr unsigned Every = NoHandle | AfterWorldEnded | OfAnotherWorld | ThreadPlaceholder;

const char* NameOf(unsigned misuse) {
    switch (misuse) {
    case FromJob:
        return "from a job";
    case FromCallback:
        return "from its own callback";
    case AfterWorldEnded:
        return "after its world ended";
    case OfAnotherWorld:
        return "with another world's handle";
    case Twice:
        return "twice";
    default:
        return "with a placeholder made on another thread";
    }
}

// The misuse's column in the sweep's table, and its name in a case to repeat.
const char* ColumnOf(unsigned misuse) {
    switch (misuse) {
    case FromJob:
        return "job";
    case FromCallback:
        return "callback";
    case AfterWorldEnded:
        return "ended";
    case OfAnotherWorld:
        return "other-world";
    case Twice:
        return "twice";
    default:
        return "placeholder";
    }
}

// A system whose callbacks run what a case asks of them.
// Says, in Slip, when its update runs before its OnCreate has returned or after its OnDestroy has begun.
struct Probe : SystemBase {
    static inline std::function<void(SystemBase&)> OnCreateHook, OnUpdateHook, OnDestroyHook;
    static inline std::string Slip;
    bool Created = false;
    bool Ending = false;
    // Its own query, which ends with it.
    EntityQuery* Own = nullptr;
    void OnCreate() override {
        Own = &GetQuery(World::Query().WithRW<Health>());
        if (OnCreateHook) {
            OnCreateHook(*this);
        }
        Created = true;
    }
    void OnUpdate() override {
        if ((!Created || Ending) && Slip.empty()) {
            Slip = Created ? "a system updated after its OnDestroy began"
                           : "a system updated before its OnCreate returned";
        }
        if (OnUpdateHook) {
            OnUpdateHook(*this);
        }
    }
    void OnDestroy() override {
        Ending = true;
        if (OnDestroyHook) {
            OnDestroyHook(*this);
        }
    }
};
struct Other : SystemBase {
    void OnUpdate() override {}
};
// Counts the systems of its type that were made and those that were ended: each one made is ended once.
struct Made : SystemBase {
    static inline int Alive = 0;
    void OnCreate() override { ++Alive; }
    void OnUpdate() override {}
    void OnDestroy() override { --Alive; }
};

// Reaches what a system gives the systems derived from it, as game code's own systems call it.
struct Reach : SystemBase {
    static EntityQuery& QueryOf(SystemBase& system, const QueryBuilder& desc) {
        return (system.*&Reach::GetQuery)(desc);
    }
    static void Require(SystemBase& system, EntityQuery& query) { (system.*&Reach::RequireForUpdate)(query); }
    template <class S>
    static void After(SystemBase& system) {
        (system.*&Reach::UpdateAfter<S>)();
    }
    template <class S>
    static void Before(SystemBase& system) {
        (system.*&Reach::UpdateBefore<S>)();
    }
    static const WorldTime& TimeOf(SystemBase& system) { return (system.*&Reach::Time)(); }
};

// One world as a case finds it: an entity, its archetype, a query, a lookup, a system, the graphics system and a
// finished job.
struct Scene {
    explicit Scene(const char* name) : World(name) {
        Entity = World.CreateEntity<Health, Active, Buffer<Item>>();
        Plain = World.CreateEntity<Health>();
        Archetype =
            World.ArchetypeOf(Entity) ? const_cast<Engine::Entities::Archetype*>(World.ArchetypeOf(Entity)) : nullptr;
        Query = &World.GetQuery(World::Query().WithRW<Health>());
        Lookup = ComponentLookup<Health>::ForWrite(World);
        Job = Query->ScheduleParallel([](const ChunkView&) noexcept {});
        Query->CompleteDependency();
        System = &World.CreateSystem<Other>();
        Graphics = &World.CreateSystem<EntitiesGraphicsSystem>();
    }
    Engine::Entities::World World;
    Engine::Entities::Entity Entity;
    // One of another archetype, with Health alone.
    Engine::Entities::Entity Plain;
    Engine::Entities::Archetype* Archetype = nullptr;
    EntityQuery* Query = nullptr;
    ComponentLookup<Health> Lookup;
    JobHandle Job;
    SystemBase* System = nullptr;
    EntitiesGraphicsSystem* Graphics = nullptr;
};

// What one call is given. The world, its query and the buffer are always live; the handles are the misuse's.
struct Ctx {
    Engine::Entities::World& World;
    Engine::Entities::EntityQuery& Query;
    Engine::Entities::CommandBuffer& Buffer;
    Engine::Entities::Entity Entity;
    Engine::Entities::Entity Plain;
    Engine::Entities::Archetype& Archetype;
    ComponentLookup<Health> Lookup;
    JobHandle Job;
    // A system of World's, or another world's; in a system's callback, that system.
    SystemBase* System;
    // Whether System's OnDestroy is running.
    bool Ending;
    // Whether Entity is a live entity of World, which answers a read, and whether Archetype is World's.
    bool Live;
    bool Own;
    // Whether Lookup finds Entity: it is a live entity of the lookup's world.
    bool Found;
    // Whether Lookup is one of World's.
    bool LookupOwn;
    // The creations the buffer holds already (the placeholder's), and whether Entity names a live entity once the
    // buffer is played.
    int32_t Pending;
    bool LiveOnPlayback;
    bool InJob;
    // Whether System is one of World's.
    bool SystemOwn = true;
    // World's graphics system, or another world's where System is that world's.
    EntitiesGraphicsSystem* Graphics = nullptr;
    // Where the call is made: empty on the main thread or in a job, else the callback ("in OnUpdate").
    std::string_view Where;
    // In a job, the check of what its commands did, made once the job is over and they are played.
    std::function<bool()>* Later = nullptr;
    // After its world ended: a query that game code made with the constructor over that world and kept.
    EntityQuery* Ended = nullptr;
    // Plays the buffer back and answers `check` on the main thread; in a job, whose commands are played once it is
    // over, leaves the check to then, on the main thread, and answers true.
    bool Played(std::function<bool(const Ctx&)> check) const {
        if (InJob) {
            *Later = [played = *this, check = std::move(check)]() mutable {
                played.InJob = false;
                return check(played);
            };
            return true;
        }
        Buffer.Playback(World);
        return check(*this);
    }
};

struct Row {
    std::string Member;
    unsigned Misuses;
    // True when what the call answered or did is right for what it was given.
    std::function<bool(Ctx&)> Call;
    // What the call must be refused with where it is made (a text of its error or of its exception), or "" where it
    // must answer right. Where it says nothing, a call inside a job is held to the table of those refused there, and
    // elsewhere a wrong answer passes only beside a refusal of the call's own: its exception, or an error that names
    // it.
    std::function<std::optional<std::string>(const Ctx&)> Refusal = nullptr;
};

// A row that must answer right wherever it is called outside a job; inside one, the table of refusals holds it.
std::optional<std::string> Answers(const Ctx& c) {
    return c.InJob ? std::nullopt : std::optional<std::string>("");
}

// What a query kept past its world's end logs as it refuses a call that would reach the world.
constexpr std::string_view EndedWorld = ": the query's world has ended";

// A row of a query's call that must be refused on a query kept past its world's end, and elsewhere held to the table
// of refusals in a job.
std::optional<std::string> RefusedOnceEnded(const Ctx& c) {
    return c.Ended ? std::optional<std::string>(EndedWorld) : std::nullopt;
}

// The same, for a row that must answer right wherever it is called outside a job.
std::optional<std::string> RefusedOnceEndedElseAnswers(const Ctx& c) {
    return c.Ended ? std::optional<std::string>(EndedWorld) : Answers(c);
}

// The error a call refused inside a job logs.
std::string InJob(std::string_view member) {
    return std::string(member) + " is refused inside a job";
}

// While it lives, no worker takes a job: each runs only on a thread that waits for it, so that a wait that returns
// without waiting leaves its job not run, every time.
struct RunOnlyWhenWaited {
    RunOnlyWhenWaited() { JobScheduler::SetWorkerLimit(0); }
    ~RunOnlyWhenWaited() { JobScheduler::SetWorkerLimit(-1); }
    RunOnlyWhenWaited(const RunOnlyWhenWaited&) = delete;
    RunOnlyWhenWaited& operator=(const RunOnlyWhenWaited&) = delete;
};

// A job of eight items, tracked by the world as the writer of Health, and how many of its items have run.
std::shared_ptr<std::atomic<int32_t>> TrackedWriter(Ctx& c) {
    const auto ran = std::make_shared<std::atomic<int32_t>>(0);
    const JobHandle job =
        JobScheduler::Schedule(8, [ran](int32_t) noexcept { ran->fetch_add(1); }, std::span(&c.Job, 1));
    c.World.TrackJob(JobAccess().Write<Health>(), job);
    return ran;
}

// Whether the query's change filter, set on Health with nothing written since `version`, passes no entity while the
// query still matches some; and whether once reset it passes them all again.
bool FiltersChanges(Ctx& c, uint32_t version) {
    c.Query.SetLastVersion(version);
    const bool filtered = c.Query.IsEmpty() && !c.Query.IsEmptyIgnoreFilter();
    c.Query.ResetFilter();
    c.Query.SetLastVersion(0);
    return filtered && c.Query.CalculateEntityCount() >= 1;
}

// Errors and failed assertions logged from any thread while a case runs.
struct Refusals {
    static inline std::mutex Mutex;
    static inline std::vector<std::string> Lines;
    static void Capture(const std::string& message, const std::string&, Engine::LogType type) {
        if (type == Engine::LogType::Error || type == Engine::LogType::Assert) {
            const std::lock_guard lock(Mutex);
            Lines.push_back(message);
        }
    }
    static size_t SoFar() {
        const std::lock_guard lock(Mutex);
        return Lines.size();
    }
    static std::vector<std::string> Since(size_t start) {
        const std::lock_guard lock(Mutex);
        return {Lines.begin() + std::ptrdiff_t(std::min(start, Lines.size())), Lines.end()};
    }
    // How many of the lines logged since `start` hold `text`.
    static size_t Holding(size_t start, std::string_view text) {
        const std::vector<std::string> lines = Since(start);
        return size_t(std::ranges::count_if(
            lines, [&](const std::string& line) { return line.find(text) != std::string::npos; }));
    }
};

// How many of World's entities carry T, enabled or not: a call given another world's handle changes none.
template <class T>
int32_t Carrying(const Ctx& c) {
    return c.World.GetQuery(World::Query().WithPresent<T>()).CalculateEntityCount();
}

// How many of World's entities hold this health.
int32_t WithHealth(const Ctx& c, int value) {
    int32_t count = 0;
    c.World.GetQuery(World::Query().With<Health>()).ForEachChunk([&](const ChunkView& view) {
        count += int32_t(std::ranges::count(view.Read<Health>(), value, &Health::Value));
    });
    return count;
}

// A view of the chunk that holds the entity, as a walk of World's query over it is given one; none when the entity is
// not one of World's.
std::optional<ChunkView> ViewOf(Ctx& c, Entity entity) {
    const EntityPlace place = c.World.PlaceOf(entity);
    if (!place.Chunk) {
        return std::nullopt;
    }
    return ChunkView(*place.Chunk, c.Query.EnabledMask(*place.Chunk), c.World.GlobalVersion());
}

// Whether a type added twice to a job's access is named in it once.
bool AddedOnce(void (JobAccess::*add)(TypeId), std::span<const TypeId> (JobAccess::*named)() const noexcept) {
    JobAccess access;
    (access.*add)(TypeIdOf<Item>());
    (access.*add)(TypeIdOf<Item>());
    return (access.*named)().size() == 1;
}

const std::vector<Row>& Rows() {
    static const std::vector<Row> rows = {
        // World.
        {"World::World", NoHandle, [](Ctx&) { return Engine::Entities::World("made").IsCreated(); }},
        {"World::Name", NoHandle, [](Ctx& c) { return c.World.Name() == "main"; }},
        {"World::IsCreated", NoHandle, [](Ctx& c) { return c.World.IsCreated(); }},
        {"World::AliveToken", NoHandle, [](Ctx& c) { return !c.World.AliveToken().expired(); }},
        {"World::CreateArchetype", NoHandle,
         [](Ctx& c) { return c.World.Owns(c.World.CreateArchetype<Health, Item>()); }},
        {"World::CreateEntity", Every,
         [](Ctx& c) { return c.World.Exists(c.World.CreateEntity(c.Archetype)) && c.Own; }},
        {"World::Owns", Every, [](Ctx& c) { return c.World.Owns(c.Archetype) == c.Own; }},
        {"World::DestroyEntity", Every,
         [](Ctx& c) {
             const int32_t before = c.World.EntityCount();
             c.World.DestroyEntity(c.Entity);
             return c.World.EntityCount() == before - (c.Live ? 1 : 0);
         }},
        {"World::Instantiate", Every, [](Ctx& c) { return c.World.Exists(c.World.Instantiate(c.Entity)) && c.Live; }},
        {"World::Exists", Every, [](Ctx& c) { return c.World.Exists(c.Entity) == c.Live; }},
        {"World::EntityCount", NoHandle, [](Ctx& c) { return c.World.EntityCount() >= 1; }},
        {"World::HasComponent", Every, [](Ctx& c) { return c.World.HasComponent<Health>(c.Entity) == c.Live; }},
        {"World::GetComponent", Every,
         [](Ctx& c) { return c.World.GetComponent<Health>(c.Entity).Value == 100 && c.Live; }},
        {"World::GetComponentRW", Every,
         [](Ctx& c) { return c.World.GetComponentRW<Health>(c.Entity).Value == 100 && c.Live; }},
        {"World::SetComponent", Every,
         [](Ctx& c) {
             c.World.SetComponent(c.Entity, Health{55});
             const bool set = c.World.GetComponent<Health>(c.Entity).Value == 55;
             c.World.SetComponent(c.Entity, Health{100});
             return c.Live && set;
         }},
        {"World::AddComponent", Every,
         [](Ctx& c) {
             c.World.AddComponent(c.Entity, Item{1});
             return c.Live && c.World.HasComponent<Item>(c.Entity);
         }},
        {"World::RemoveComponent", Every,
         [](Ctx& c) {
             const int32_t before = Carrying<Active>(c);
             const bool had = c.Live && c.World.HasComponent<Active>(c.Entity);
             c.World.RemoveComponent<Active>(c.Entity);
             return !c.World.HasComponent<Active>(c.Entity) && Carrying<Active>(c) == before - (had ? 1 : 0);
         }},
        {"World::AddComponentType", Every,
         [](Ctx& c) {
             c.World.AddComponentType(c.Entity, TypeIdOf<Item>());
             return c.Live && c.World.HasComponent<Item>(c.Entity);
         }},
        {"World::RemoveComponentType", Every,
         [](Ctx& c) {
             const int32_t before = Carrying<Active>(c);
             const bool had = c.Live && c.World.HasComponent<Active>(c.Entity);
             c.World.RemoveComponentType(c.Entity, TypeIdOf<Active>());
             return !c.World.HasComponent<Active>(c.Entity) && Carrying<Active>(c) == before - (had ? 1 : 0);
         }},
        {"World::GetBuffer", Every,
         [](Ctx& c) {
             const size_t before = c.World.GetBuffer<Item>(c.Entity).size();
             c.World.GetBuffer<Item>(c.Entity).push_back({1});
             return c.Live && c.World.GetBuffer<Item>(c.Entity).size() == before + 1;
         }},
        {"World::IsComponentEnabled", Every,
         [](Ctx& c) { return c.World.IsComponentEnabled<Active>(c.Entity) && c.Live; }},
        {"World::SetComponentEnabled", Every,
         [](Ctx& c) {
             c.World.SetComponentEnabled<Active>(c.Entity, false);
             const bool off = !c.World.IsComponentEnabled<Active>(c.Entity);
             c.World.SetComponentEnabled<Active>(c.Entity, true);
             return c.Live && off && c.World.IsComponentEnabled<Active>(c.Entity);
         }},
        {"World::IsEnabled", Every, [](Ctx& c) { return c.World.IsEnabled(c.Entity, TypeIdOf<Active>()) && c.Live; }},
        {"World::SetEnabled", Every,
         [](Ctx& c) {
             c.World.SetEnabled(c.Entity, TypeIdOf<Active>(), false);
             const bool off = !c.World.IsEnabled(c.Entity, TypeIdOf<Active>());
             c.World.SetEnabled(c.Entity, TypeIdOf<Active>(), true);
             return c.Live && off && c.World.IsEnabled(c.Entity, TypeIdOf<Active>());
         }},
        {"World::TryGetSlot", Every,
         [](Ctx& c) { return (c.World.TryGetSlot(c.Entity, TypeIdOf<Health>()) != nullptr) == c.Live; }},
        {"World::ArchetypeOf", Every, [](Ctx& c) { return (c.World.ArchetypeOf(c.Entity) == &c.Archetype) == c.Live; }},
        {"World::Query", NoHandle,
         [](Ctx& c) {
             // Each starts a description of its own: what one names is not in the next.
             const Chunk& plain = *c.World.PlaceOf(c.Plain).Chunk;
             (void)World::Query().With<Active>();
             const EntityQuery health(c.World, World::Query().With<Health>());
             const EntityQuery active(c.World, World::Query().With<Active>());
             return health.EnabledMask(plain) != 0 && active.EnabledMask(plain) == 0;
         }},
        {"World::GetQuery", NoHandle,
         [](Ctx& c) {
             EntityQuery& query = c.World.GetQuery(World::Query().WithRW<Health>());
             return &query == &c.World.GetQuery(World::Query().WithRW<Health>()) && query.CalculateEntityCount() >= 1;
         }},
        {"World::Archetypes", NoHandle, [](Ctx& c) { return !c.World.Archetypes().empty(); }},
        {"World::CreateSystem", NoHandle,
         [](Ctx& c) {
             const Made& made = c.World.CreateSystem<Made>();
             return c.World.GetSystem<Made>() == &made;
         }},
        {"World::DestroySystem", NoHandle | OfAnotherWorld,
         [](Ctx& c) {
             const auto holds = [&c] {
                 const std::vector<SystemBase*> systems = c.World.Systems();
                 return std::ranges::find(systems, c.System) != systems.end();
             };
             const bool own = holds();
             c.World.DestroySystem(*c.System);
             // One whose OnDestroy is running stays until it returns.
             const bool gone = !holds();
             return own && gone != c.Ending;
         }},
        {"World::GetSystem", NoHandle,
         [](Ctx& c) {
             return c.World.GetSystem<Other>() && c.World.GetSystem<Made>() == c.World.FindSystem(typeid(Made));
         }},
        {"World::FindSystem", NoHandle,
         [](Ctx& c) { return c.World.FindSystem(typeid(Other)) == c.World.GetSystem<Other>(); }},
        {"World::Systems", NoHandle, [](Ctx& c) { return !c.World.Systems().empty(); }},
        {"World::Update", NoHandle,
         [](Ctx& c) {
             const double before = c.World.Time().ElapsedTime;
             c.World.Update(0.5f);
             return c.World.Time().DeltaTime == 0.5f && c.World.Time().ElapsedTime == before + 0.5;
         },
         [](const Ctx& c) {
             return c.Where == "in OnUpdate" ? "World::Update: the world is updating its systems" : Answers(c);
         }},
        {"World::Time", NoHandle, [](Ctx& c) { return c.World.Time().DeltaTime >= 0; }},
        {"World::PlaceOf", Every,
         [](Ctx& c) {
             const EntityPlace place = c.World.PlaceOf(c.Entity);
             // Also after a place made up outside its chunk, which is passed over.
             const EntityPlace plain = c.World.PlaceOf(c.Plain);
             const bool outside = std::ranges::all_of(
                 std::initializer_list<int32_t>{-2, plain.Chunk->Count, INT32_MAX}, [&](int32_t index) {
                     return c.World.PlaceOf(c.Plain, EntityPlace{plain.Chunk, index}).Chunk == plain.Chunk;
                 });
             return (place.Chunk != nullptr) == c.Live && c.World.PlaceOf(c.Entity, place).Chunk == place.Chunk &&
                    outside;
         }},
        {"World::CompleteAllJobs", NoHandle,
         [](Ctx& c) {
             const RunOnlyWhenWaited held;
             const auto ran = TrackedWriter(c);
             c.World.CompleteAllJobs();
             return *ran == 8 && c.World.DependencyFor(JobAccess().Write<Health>()).IsCompleted();
         },
         Answers},
        {"World::CompleteForRead", NoHandle,
         [](Ctx& c) {
             const RunOnlyWhenWaited held;
             const auto ran = TrackedWriter(c);
             c.World.CompleteForRead(TypeIdOf<Health>());
             return *ran == 8 && c.World.DependencyFor(JobAccess().Read<Health>()).IsCompleted();
         },
         Answers},
        {"World::CompleteForWrite", NoHandle,
         [](Ctx& c) {
             const RunOnlyWhenWaited held;
             const auto ran = TrackedWriter(c);
             c.World.CompleteForWrite(TypeIdOf<Health>());
             return *ran == 8 && c.World.DependencyFor(JobAccess().Write<Health>()).IsCompleted();
         },
         Answers},
        {"World::DependencyFor", NoHandle,
         [](Ctx& c) { return c.World.DependencyFor(JobAccess().Write<Health>()).IsCompleted(); }},
        {"World::TrackJob", NoHandle | AfterWorldEnded | OfAnotherWorld,
         [](Ctx& c) {
             // A job of the misuse's, and one after it that a wait for Health must now wait for.
             c.World.TrackJob(JobAccess().Write<Health>(), c.Job);
             const bool given = c.World.DependencyFor(JobAccess().Read<Health>()).IsCompleted();
             const RunOnlyWhenWaited held;
             const auto ran = TrackedWriter(c);
             c.World.CompleteForRead(TypeIdOf<Health>());
             return given && *ran == 8;
         },
         Answers},
        {"World::GlobalVersion", NoHandle, [](Ctx& c) { return c.World.GlobalVersion() >= 1; }},
        {"World::DefaultGameObjectInjectionWorld", NoHandle,
         [](Ctx&) {
             // Never one that has ended.
             const World* world = World::DefaultGameObjectInjectionWorld();
             return !world || world->IsCreated();
         }},
        {"World::SetDefaultGameObjectInjectionWorld", NoHandle,
         [](Ctx& c) {
             World::SetDefaultGameObjectInjectionWorld(&c.World);
             return World::DefaultGameObjectInjectionWorld() == &c.World;
         }},

        // EntityQuery.
        {"EntityQuery::EntityQuery", NoHandle,
         [](Ctx& c) { return EntityQuery(c.World, World::Query().With<Health>()).CalculateEntityCount() >= 1; }},
        // A filter's effect is read by a count, which a job is refused.
        {"EntityQuery::SetChangeFilter", NoHandle | AfterWorldEnded,
         [](Ctx& c) {
             if (c.Ended) {
                 // It changes the query alone; what reads the world after it is refused.
                 c.Ended->SetChangeFilter<Health>();
                 return c.Ended->CalculateEntityCount() == 0;
             }
             c.Query.SetChangeFilter<Health>();
             c.Query.SetChangeFilter<Health>();
             return FiltersChanges(c, c.World.GlobalVersion());
         },
         RefusedOnceEndedElseAnswers},
        {"EntityQuery::ResetFilter", NoHandle | AfterWorldEnded,
         [](Ctx& c) {
             if (c.Ended) {
                 c.Ended->ResetFilter();
                 return c.Ended->IsEmpty();
             }
             c.Query.SetChangeFilter<Health>();
             c.Query.SetLastVersion(c.World.GlobalVersion());
             c.Query.ResetFilter();
             const bool all = c.Query.CalculateEntityCount() == c.World.EntityCount();
             c.Query.SetLastVersion(0);
             return all;
         },
         RefusedOnceEndedElseAnswers},
        {"EntityQuery::SetLastVersion", NoHandle | AfterWorldEnded,
         [](Ctx& c) {
             if (c.Ended) {
                 c.Ended->SetLastVersion(0);
                 return c.Ended->ToEntityArray().empty();
             }
             // Everything was written after version 0, and nothing after the world's present version.
             c.Query.SetChangeFilter<Health>();
             c.Query.SetLastVersion(0);
             const bool all = c.Query.CalculateEntityCount() == c.World.EntityCount();
             return FiltersChanges(c, c.World.GlobalVersion()) && all;
         },
         RefusedOnceEndedElseAnswers},
        // On a query kept past its world's end, each answers as a query that matches nothing.
        {"EntityQuery::IsEmptyIgnoreFilter", NoHandle | AfterWorldEnded,
         [](Ctx& c) { return c.Ended ? c.Ended->IsEmptyIgnoreFilter() : !c.Query.IsEmptyIgnoreFilter(); },
         RefusedOnceEnded},
        {"EntityQuery::IsEmpty", NoHandle | AfterWorldEnded,
         [](Ctx& c) { return c.Ended ? c.Ended->IsEmpty() : !c.Query.IsEmpty(); }, RefusedOnceEnded},
        {"EntityQuery::CalculateEntityCount", NoHandle | AfterWorldEnded,
         [](Ctx& c) {
             return c.Ended ? c.Ended->CalculateEntityCount() == 0
                            : c.Query.CalculateEntityCount() == c.World.EntityCount();
         },
         RefusedOnceEnded},
        {"EntityQuery::ToEntityArray", NoHandle | AfterWorldEnded,
         [](Ctx& c) {
             return c.Ended ? c.Ended->ToEntityArray().empty()
                            : int32_t(c.Query.ToEntityArray().size()) == c.World.EntityCount();
         },
         RefusedOnceEnded},
        {"EntityQuery::ForEachChunk", NoHandle | AfterWorldEnded,
         [](Ctx& c) {
             int32_t seen = 0;
             (c.Ended ? *c.Ended : c.Query).ForEachChunk([&](const ChunkView& view) { seen += view.Count(); });
             return seen == (c.Ended ? 0 : c.World.EntityCount());
         },
         RefusedOnceEnded},
        {"EntityQuery::ScheduleParallel", NoHandle | AfterWorldEnded | OfAnotherWorld,
         [](Ctx& c) {
             // A query kept past its world's end schedules nothing, and its work never runs.
             bool refused = true;
             if (c.Ended) {
                 const JobHandle none = c.Ended->ScheduleParallel([](const ChunkView&) noexcept { std::abort(); });
                 refused = none.IsNull();
             }
             // After the misuse's job: a wait for a read of Health waits for it, and it is given every entity.
             const auto seen = std::make_shared<std::atomic<int32_t>>(0);
             std::optional<RunOnlyWhenWaited> held;
             held.emplace();
             c.Query.ScheduleParallel(
                 [seen](const ChunkView& view) noexcept {
                     view.Get<Health>()[0].Value = 100;
                     seen->fetch_add(view.Count());
                 },
                 c.Job);
             c.World.CompleteForRead(TypeIdOf<Health>());
             const bool all = *seen == c.World.EntityCount();
             held.reset();
             // Left running: whatever comes next (a change, a wait, the world's end) must wait for it.
             c.Query.ScheduleParallel([](const ChunkView& view) noexcept { view.Get<Health>()[0].Value = 100; }, c.Job);
             return all && refused;
         },
         RefusedOnceEndedElseAnswers},
        // One kept past its world's end throws: there is no world to answer.
        {"EntityQuery::GetWorld", NoHandle | AfterWorldEnded,
         [](Ctx& c) { return &(c.Ended ? *c.Ended : c.Query).GetWorld() == &c.World && !c.Ended; },
         RefusedOnceEnded},
        {"EntityQuery::Archetypes", NoHandle | AfterWorldEnded,
         [](Ctx& c) { return c.Ended ? c.Ended->Archetypes().empty() : !c.Query.Archetypes().empty(); },
         RefusedOnceEnded},
        {"EntityQuery::CompleteDependency", NoHandle | AfterWorldEnded,
         [](Ctx& c) {
             // The query writes Health: it waits for the jobs that write it; one kept past its world's end waits for
             // none of the live world's.
             const RunOnlyWhenWaited held;
             const auto ran = TrackedWriter(c);
             (c.Ended ? *c.Ended : c.Query).CompleteDependency();
             const bool waited = *ran == 8;
             c.World.CompleteForRead(TypeIdOf<Health>());
             return waited != (c.Ended != nullptr);
         },
         RefusedOnceEndedElseAnswers},
        // It reads the chunk it is given alone, also on a query kept past its world's end.
        {"EntityQuery::EnabledMask", NoHandle | AfterWorldEnded,
         [](Ctx& c) {
             if (c.Ended) {
                 // It filters on Active: the chunk with it enabled passes, the plain one does not.
                 const EntityPlace plain = c.World.PlaceOf(c.Plain);
                 const auto active = std::ranges::find_if(c.World.Archetypes(), [](const auto& archetype) {
                     return archetype->Has(TypeIdOf<Active>()) && !archetype->Chunks().empty();
                 });
                 return plain.Chunk && c.Ended->EnabledMask(*plain.Chunk) == 0 && active != c.World.Archetypes().end() &&
                        c.Ended->EnabledMask(*(*active)->Chunks().front()) != 0;
             }
             // Also a chunk that the query does not match, which lacks the type whose enabled bits it reads.
             EntityQuery& active = c.World.GetQuery(World::Query().With<Active>());
             const EntityPlace own = c.World.PlaceOf(c.Entity);
             const EntityPlace plain = c.World.PlaceOf(c.Plain);
             return (!own.Chunk || active.EnabledMask(*own.Chunk) != 0) && plain.Chunk &&
                    active.EnabledMask(*plain.Chunk) == 0;
         }},

        // ComponentLookup: a lookup of the entity's own world, of another's, or of one that has ended.
        {"ComponentLookup::ComponentLookup", Every,
         [](Ctx& c) { return ComponentLookup<Health>(&c.World).Has(c.Entity) == c.Live; }},
        {"ComponentLookup::ForWrite", Every,
         [](Ctx& c) { return (ComponentLookup<Health>::ForWrite(c.World).TryGetRW(c.Entity) != nullptr) == c.Live; }},
        {"ComponentLookup::Has", Every, [](Ctx& c) { return c.Lookup.Has(c.Entity) == c.Found; }},
        {"ComponentLookup::TryGet", Every,
         [](Ctx& c) {
             // By entity, by the place of one of World's own entities, and by places outside its chunk.
             const EntityPlace plain = c.World.PlaceOf(c.Plain);
             const bool outside =
                 std::ranges::all_of(std::initializer_list<int32_t>{-1, plain.Chunk->Count, INT32_MAX},
                                     [&](int32_t index) { return !c.Lookup.TryGet(EntityPlace{plain.Chunk, index}); });
             return (c.Lookup.TryGet(c.Entity) != nullptr) == c.Found &&
                    (c.Lookup.TryGet(plain) != nullptr) == c.LookupOwn && outside;
         }},
        {"ComponentLookup::TryGetArray", Every,
         [](Ctx& c) { return (c.Lookup.TryGetArray(c.World.PlaceOf(c.Plain).Chunk) != nullptr) == c.LookupOwn; }},
        {"ComponentLookup::TryGetRW", Every,
         [](Ctx& c) { return (c.Lookup.TryGetRW(c.Entity) != nullptr) == c.Found; }},
        {"ComponentLookup::IsEnabled", Every,
         [](Ctx& c) { return ComponentLookup<Active>(&c.World).IsEnabled(c.Entity) == c.Live; }},
        {"ComponentLookup::HasComponent", Every, [](Ctx& c) { return c.Lookup.HasComponent(c.Entity) == c.Found; }},

        // SystemBase: the world's system, another world's, or in its own callbacks the probe itself; what game code's
        // systems call of their base too.
        {"SystemBase::GetWorld", NoHandle | OfAnotherWorld,
         [](Ctx& c) { return (&c.System->GetWorld() == &c.World) == c.SystemOwn; }},
        {"SystemBase::Enabled", NoHandle | OfAnotherWorld, [](Ctx& c) { return c.System->Enabled(); }},
        {"SystemBase::SetEnabled", NoHandle | OfAnotherWorld,
         [](Ctx& c) {
             c.System->SetEnabled(true);
             return !c.InJob && c.System->Enabled();
         }},
        {"SystemBase::LastSystemVersion", NoHandle | OfAnotherWorld,
         [](Ctx& c) { return c.System->LastSystemVersion() <= c.System->GetWorld().GlobalVersion(); }},
        {"SystemBase::After", NoHandle | OfAnotherWorld,
         [](Ctx& c) {
             Reach::After<Made>(*c.System);
             return std::ranges::find(c.System->After(), &typeid(Made)) != c.System->After().end();
         }},
        {"SystemBase::Before", NoHandle | OfAnotherWorld,
         [](Ctx& c) {
             Reach::Before<Made>(*c.System);
             return std::ranges::find(c.System->Before(), &typeid(Made)) != c.System->Before().end();
         }},
        // Each type is named once.
        {"SystemBase::UpdateAfter", NoHandle | OfAnotherWorld,
         [](Ctx& c) {
             Reach::After<Other>(*c.System);
             return !c.InJob && std::ranges::count(c.System->After(), &typeid(Other)) == 1;
         }},
        {"SystemBase::UpdateBefore", NoHandle | OfAnotherWorld,
         [](Ctx& c) {
             Reach::Before<Other>(*c.System);
             return !c.InJob && std::ranges::count(c.System->Before(), &typeid(Other)) == 1;
         }},
        {"SystemBase::ShouldRun", NoHandle | OfAnotherWorld,
         [](Ctx& c) { return c.System->ShouldRun() == c.System->Enabled(); }},
        {"SystemBase::Update", NoHandle | OfAnotherWorld,
         [](Ctx& c) {
             const uint32_t before = c.System->GetWorld().GlobalVersion();
             c.System->Update();
             return !c.InJob && c.System->GetWorld().GlobalVersion() > before;
         }},
        {"SystemBase::GetQuery", NoHandle | OfAnotherWorld,
         [](Ctx& c) {
             EntityQuery& query = Reach::QueryOf(*c.System, World::Query().WithRW<Health>());
             return !c.InJob && &query.GetWorld() == &c.System->GetWorld() && query.CalculateEntityCount() >= 1;
         }},
        {"SystemBase::RequireForUpdate", NoHandle | OfAnotherWorld,
         [](Ctx& c) {
             // With another world's system, the query is of the other world.
             Reach::Require(*c.System, c.Query);
             return !c.InJob && c.SystemOwn && c.System->ShouldRun();
         }},
        {"SystemBase::Time", NoHandle | OfAnotherWorld, [](Ctx& c) { return Reach::TimeOf(*c.System).DeltaTime >= 0; }},

        // EntitiesGraphicsSystem, which game code sets up with the overrides its shaders read: the world's, or
        // another world's; what it draws is read as its world updates.
        {"EntitiesGraphicsSystem::AddOverride", NoHandle | OfAnotherWorld,
         [](Ctx& c) {
             c.Graphics->AddOverride<Tint>();
             return !c.InJob;
         }},
        {"EntitiesGraphicsSystem::DrawCalls", NoHandle | OfAnotherWorld,
         [](Ctx& c) { return c.Graphics->DrawCalls() == 0; }},

        // ChunkView: a view of the chunk of the entity, or of the plain one, as a walk or a job is given it.
        {"ChunkView::ChunkView", NoHandle, [](Ctx& c) { return ViewOf(c, c.Plain)->Count() >= 1; }},
        {"ChunkView::Count", NoHandle,
         [](Ctx& c) { return ViewOf(c, c.Plain)->Count() == c.World.PlaceOf(c.Plain).Chunk->Count; }},
        {"ChunkView::Entities", NoHandle,
         [](Ctx& c) {
             return std::ranges::find(ViewOf(c, c.Plain)->Entities(), c.Plain) != ViewOf(c, c.Plain)->Entities().end();
         }},
        {"ChunkView::Has", NoHandle,
         [](Ctx& c) { return ViewOf(c, c.Plain)->Has<Health>() && !ViewOf(c, c.Plain)->Has<Item>(); }},
        {"ChunkView::HasType", NoHandle,
         [](Ctx& c) {
             return ViewOf(c, c.Plain)->HasType(TypeIdOf<Health>()) && !ViewOf(c, c.Plain)->HasType(TypeIdOf<Active>());
         }},
        {"ChunkView::Get", NoHandle,
         [](Ctx& c) {
             const std::optional<ChunkView> view = ViewOf(c, c.Plain);
             return view->Get<Health>().size() == size_t(view->Count()) && view->Get<Item>().empty();
         }},
        {"ChunkView::Read", NoHandle,
         [](Ctx& c) {
             const std::optional<ChunkView> view = ViewOf(c, c.Plain);
             return view->Read<Health>()[size_t(c.World.PlaceOf(c.Plain).Index)].Value == 100 &&
                    view->Read<Item>().empty();
         }},
        {"ChunkView::IsEnabled", NoHandle,
         [](Ctx& c) {
             // Also at indexes outside the chunk, which answer false.
             const std::optional<ChunkView> view = ViewOf(c, c.Entity);
             return view && view->IsEnabled<Active>(c.World.PlaceOf(c.Entity).Index) && !view->IsEnabled<Active>(-1) &&
                    !view->IsEnabled<Active>(view->Count());
         }},
        {"ChunkView::SetEnabled", NoHandle,
         [](Ctx& c) {
             const std::optional<ChunkView> view = ViewOf(c, c.Entity);
             if (!view) {
                 return false;
             }
             view->SetEnabled<Active>(-1, false);
             view->SetEnabled<Active>(INT32_MAX, false);
             view->SetEnabled<Active>(c.World.PlaceOf(c.Entity).Index, true);
             return view->IsEnabled<Active>(c.World.PlaceOf(c.Entity).Index);
         }},
        {"ChunkView::EnabledMask", NoHandle, [](Ctx& c) { return ViewOf(c, c.Plain)->EnabledMask() != 0; }},
        {"ChunkView::AllEnabled", NoHandle, [](Ctx& c) { return ViewOf(c, c.Plain)->AllEnabled(); }},
        {"ChunkView::ForEach", NoHandle,
         [](Ctx& c) {
             const std::optional<ChunkView> view = ViewOf(c, c.Plain);
             int32_t seen = 0;
             view->ForEach([&](int32_t) { ++seen; });
             return seen == view->Count();
         }},

        // JobHandle and JobScheduler: a finished job of the world, of another, of one that has ended, or one scheduled
        // and waited for on another thread.
        {"JobHandle::JobHandle", NoHandle, [](Ctx&) { return JobHandle().IsNull() && JobHandle().IsCompleted(); }},
        {"JobHandle::IsCompleted", Every,
         [](Ctx& c) { return c.Job.IsCompleted(); }},
        {"JobHandle::Complete", Every,
         [](Ctx& c) {
             c.Job.Complete();
             return c.Job.IsCompleted();
         }},
        {"JobHandle::Combine", Every,
         [](Ctx& c) {
             const JobHandle both = JobHandle::Combine(c.Job, JobHandle::Combine(c.Job, JobHandle()));
             both.Complete();
             return both.IsCompleted();
         }},
        {"JobHandle::IsNull", Every,
         [](Ctx& c) { return !c.Job.IsNull() && JobHandle().IsNull(); }},
        {"JobScheduler::Schedule", Every,
         [](Ctx& c) {
             // The count outlives a wait that a job refuses, after which the job runs.
             const RunOnlyWhenWaited held;
             const auto ran = std::make_shared<std::atomic<int32_t>>(0);
             const JobHandle job =
                 JobScheduler::Schedule(4, [ran](int32_t) noexcept { ran->fetch_add(1); }, std::span(&c.Job, 1));
             job.Complete();
             return *ran == 4;
         }},
        {"JobScheduler::WorkerCount", NoHandle, [](Ctx&) { return JobScheduler::WorkerCount() >= 0; }},
        {"JobScheduler::SetWorkerLimit", NoHandle,
         [](Ctx&) {
             const int32_t before = JobScheduler::WorkerCount();
             JobScheduler::SetWorkerLimit(0);
             const bool none = JobScheduler::WorkerCount() == 0;
             JobScheduler::SetWorkerLimit(-1);
             return none && JobScheduler::WorkerCount() >= before;
         }},
        {"JobScheduler::CompleteAll", NoHandle,
         [](Ctx&) {
             // Also a job no world tracks.
             const RunOnlyWhenWaited held;
             const auto ran = std::make_shared<std::atomic<int32_t>>(0);
             (void)JobScheduler::Schedule(8, [ran](int32_t) noexcept { ran->fetch_add(1); });
             JobScheduler::CompleteAll();
             return *ran == 8;
         }},
        {"JobScheduler::CurrentItem", NoHandle,
         [](Ctx& c) { return (JobScheduler::CurrentItem().Job != 0) == c.InJob; }},
        {"JobScheduler::InJob", NoHandle, [](Ctx& c) { return JobScheduler::InJob() == c.InJob; }},
        {"JobScheduler::RefusedCalls", NoHandle,
         [](Ctx& c) {
             const uint64_t before = JobScheduler::RefusedCalls();
             JobScheduler::CompleteAll();
             return JobScheduler::RefusedCalls() == before + (c.InJob ? 1 : 0);
         }},
        {"JobScheduler::ForgetReported", NoHandle,
         [](Ctx& c) {
             // An index outside a chunk is told once, and once more after it.
             const std::optional<ChunkView> view = ViewOf(c, c.Entity);
             if (!view) {
                 return false;
             }
             const size_t start = Refusals::SoFar();
             JobScheduler::ForgetReported();
             (void)view->IsEnabled<Active>(-7);
             (void)view->IsEnabled<Active>(-7);
             JobScheduler::ForgetReported();
             (void)view->IsEnabled<Active>(-7);
             return Refusals::Holding(start, "the entity index -7 ") == 2;
         }},

        // QueryBuilder and JobAccess, which name what a query yields and what a job touches: each type named once.
        {"QueryBuilder::With", NoHandle,
         [](Ctx& c) {
             return c.World.GetQuery(World::Query().With<Health>().With<Health>()).CalculateEntityCount() >= 1;
         }},
        {"QueryBuilder::WithRW", NoHandle,
         [](Ctx& c) {
             return c.World.GetQuery(World::Query().WithRW<Health>().With<Health>()).CalculateEntityCount() >= 1;
         }},
        {"QueryBuilder::WithPresent", NoHandle,
         [](Ctx& c) { return c.World.GetQuery(World::Query().WithPresent<Active>()).CalculateEntityCount() >= 1; }},
        {"QueryBuilder::WithPresentRW", NoHandle,
         [](Ctx& c) { return c.World.GetQuery(World::Query().WithPresentRW<Active>()).CalculateEntityCount() >= 1; }},
        {"QueryBuilder::Without", NoHandle,
         [](Ctx& c) {
             return c.World.GetQuery(World::Query().With<Health>().Without<Health>()).CalculateEntityCount() == 0;
         }},
        {"QueryBuilder::IncludePrefab", NoHandle,
         [](Ctx& c) {
             return c.World.GetQuery(World::Query().With<Health>().IncludePrefab()).CalculateEntityCount() >= 1;
         }},
        {"QueryBuilder::FilterWriteGroup", NoHandle,
         [](Ctx& c) {
             return c.World.GetQuery(World::Query().WithRW<Health>().FilterWriteGroup()).CalculateEntityCount() >= 1;
         }},
        {"JobAccess::Read", NoHandle,
         [](Ctx&) { return JobAccess().Read<Health, Health>().Read<Health>().Reads().size() == 1; }},
        {"JobAccess::Write", NoHandle,
         [](Ctx&) { return JobAccess().Write<Health>().Write<Health>().Writes().size() == 1; }},
        {"JobAccess::Reads", NoHandle, [](Ctx&) { return JobAccess().Reads().empty(); }},
        {"JobAccess::Writes", NoHandle, [](Ctx&) { return JobAccess().Writes().empty(); }},
        {"JobAccess::AddRead", NoHandle, [](Ctx&) { return AddedOnce(&JobAccess::AddRead, &JobAccess::Reads); }},
        {"JobAccess::AddWrite", NoHandle, [](Ctx&) { return AddedOnce(&JobAccess::AddWrite, &JobAccess::Writes); }},

        // Archetype: the world's own, or another world's, as CreateArchetype and ArchetypeOf answer them.
        {"Archetype::Archetype", NoHandle,
         [](Ctx& c) {
             const Archetype made({TypeIdOf<Health>()});
             return made.Has(TypeIdOf<Health>()) && !made.OwnerWorld() && !c.World.Owns(made);
         }},
        {"Archetype::Types", NoHandle | OfAnotherWorld, [](Ctx& c) { return c.Archetype.Types().size() >= 3; }},
        {"Archetype::ColumnOf", NoHandle | OfAnotherWorld,
         [](Ctx& c) {
             return c.Archetype.ColumnOf(TypeIdOf<Health>()) >= 0 && c.Archetype.ColumnOf(-1) == -1 &&
                    c.Archetype.ColumnOf(INT32_MAX) == -1;
         }},
        {"Archetype::Has", NoHandle | OfAnotherWorld,
         [](Ctx& c) { return c.Archetype.Has(TypeIdOf<Active>()) && !c.Archetype.Has(-1); }},
        {"Archetype::IsPrefab", NoHandle | OfAnotherWorld, [](Ctx& c) { return !c.Archetype.IsPrefab(); }},
        {"Archetype::Capacity", NoHandle | OfAnotherWorld, [](Ctx& c) { return c.Archetype.Capacity() >= 1; }},
        {"Archetype::Chunks", NoHandle | OfAnotherWorld, [](Ctx& c) { return !c.Archetype.Chunks().empty(); }},
        {"Archetype::EntityCount", NoHandle | OfAnotherWorld, [](Ctx& c) { return c.Archetype.EntityCount() >= 1; }},
        {"Archetype::Info", NoHandle | OfAnotherWorld,
         [](Ctx& c) {
             // Also the column of a type it lacks, which is none.
             const bool own = c.Archetype.Info(c.Archetype.ColumnOf(TypeIdOf<Health>())).Id == TypeIdOf<Health>();
             try {
                 (void)c.Archetype.Info(c.Archetype.ColumnOf(TypeIdOf<Item>()));
                 return false;
             } catch (const EntityException&) {
                 return own;
             }
         }},
        {"Archetype::OwnerWorld", NoHandle | OfAnotherWorld,
         [](Ctx& c) { return (c.Archetype.OwnerWorld() == &c.World) == c.Own; }},

        // CommandBuffer: commands naming the misuse's handles, played back into the live world.
        {"CommandBuffer::CreateEntity", Every,
         [](Ctx& c) {
             const int32_t before = c.World.EntityCount();
             (void)c.Buffer.CreateEntity(c.Archetype);
             return c.Played(
                 [before](const Ctx& p) { return p.Own && p.World.EntityCount() == before + p.Pending + 1; });
         }},
        {"CommandBuffer::Instantiate", Every,
         [](Ctx& c) {
             const int32_t before = c.World.EntityCount();
             (void)c.Buffer.Instantiate(c.Entity);
             return c.Played([before](const Ctx& p) {
                 return p.World.EntityCount() == before + p.Pending + (p.LiveOnPlayback ? 1 : 0);
             });
         }},
        {"CommandBuffer::DestroyEntity", Every,
         [](Ctx& c) {
             const int32_t before = c.World.EntityCount();
             c.Buffer.DestroyEntity(c.Entity);
             return c.Played([before](const Ctx& p) {
                 return p.World.EntityCount() == before + p.Pending - (p.LiveOnPlayback ? 1 : 0);
             });
         }},
        {"CommandBuffer::AddComponent", Every,
         [](Ctx& c) {
             c.Buffer.AddComponent(c.Entity, Item{2});
             c.Buffer.AddComponent<Item>(c.Entity);
             return c.Played([](const Ctx& p) { return p.World.HasComponent<Item>(p.Entity) == p.Live; });
         }},
        {"CommandBuffer::SetComponent", Every,
         [](Ctx& c) {
             // Only the entity named holds the value once played, and none where it names none of World's.
             c.Buffer.SetComponent(c.Entity, Health{55});
             return c.Played([](const Ctx& p) {
                 return p.World.HasComponent<Health>(p.Entity) == p.Live &&
                        WithHealth(p, 55) == (p.LiveOnPlayback ? 1 : 0);
             });
         }},
        {"CommandBuffer::RemoveComponent", Every,
         [](Ctx& c) {
             // A job cannot count what the world holds (a query is refused there): its entity alone is checked.
             const std::optional<int32_t> before =
                 c.InJob ? std::nullopt : std::optional<int32_t>(Carrying<Active>(c));
             const bool had = c.LiveOnPlayback && (c.Pending > 0 || c.World.HasComponent<Active>(c.Entity));
             c.Buffer.RemoveComponent<Active>(c.Entity);
             return c.Played([before, had](const Ctx& p) {
                 return !p.World.HasComponent<Active>(p.Entity) &&
                        (!before || Carrying<Active>(p) == *before + p.Pending - (had ? 1 : 0));
             });
         }},
        {"CommandBuffer::SetComponentEnabled", Every,
         [](Ctx& c) {
             c.Buffer.SetComponentEnabled<Active>(c.Entity, false);
             return c.Played([](const Ctx& p) { return !p.Live || !p.World.IsComponentEnabled<Active>(p.Entity); });
         }},
        {"CommandBuffer::Playback", Every,
         [](Ctx& c) {
             c.Buffer.DestroyEntity(c.Entity);
             c.Buffer.Playback(c.World);
             return !c.World.Exists(c.Entity) && c.Buffer.IsEmpty();
         }},
        // An entity without transforms, a dead one and another world's all have no rotation of their own.
        {"Entities::ComputeWorldRotation", Every,
         [](Ctx& c) { return ComputeWorldRotation(c.World, c.Entity) == Engine::Quaternion(1, 0, 0, 0); }},
        // A matrix with a scale of 0 has no rotation to read: it is composed from the entity's chain.
        {"Entities::WorldRotationOf", Every,
         [](Ctx& c) {
             const LocalToWorld flat{Engine::Matrix4(0.0f)};
             return WorldRotationOf(c.World, c.Entity, flat) == Engine::Quaternion(1, 0, 0, 0);
         }},
        {"Entities::ComputeWorldMatrix", Every,
         [](Ctx& c) {
             return ComputeWorldMatrix(ComponentLookup<LocalTransform>(&c.World), ComponentLookup<Parent>(&c.World),
                                       c.Entity) == Engine::Matrix4(1.0f);
         }},
        {"CommandBuffer::IsEmpty", NoHandle,
         [](Ctx& c) {
             c.Buffer.DestroyEntity(Entity::Null());
             return !c.Buffer.IsEmpty();
         }},
    };
    return rows;
}

// The public member functions of a class as its header declares them: the names of the declarations at the class's
// own level after a `public:`, less the destructor and deleted members. For a base that game code derives from, also
// what it gives its subclasses to call: the protected members that are not virtual (those it overrides, and the world
// calls).
std::set<std::string> PublicMembers(const std::string& header, const std::string& name, bool derived = false,
                                    const std::string& kind = "class") {
    std::string text;
    {
        std::istringstream lines(header);
        for (std::string line; std::getline(lines, line);) {
            text += line.substr(0, line.find("//")) + "\n";
        }
    }
    const size_t start = text.find(kind + " " + name + " ");
    EXPECT_NE(start, std::string::npos) << name;
    if (start == std::string::npos) {
        return {};
    }
    static const Base::Regex call(R"((~?[A-Za-z_]\w*)\s*\()");
    // A pointer to a function is no member function: "void (*Construct)(void* at)".
    static const std::set<std::string> keywords = {"requires",      "noexcept", "decltype", "alignas",
                                                   "static_assert", "sizeof",   "void"};
    std::set<std::string> members;
    bool isPublic = kind == "struct";
    bool isProtected = false;
    std::string statement;
    const auto finish = [&] {
        const bool reached = isPublic || (isProtected && statement.find("virtual") == std::string::npos);
        if (reached && statement.find("= delete") == std::string::npos) {
            for (const Base::RegexMatch& match : call.Matches(statement)) {
                const std::string& found = match.Group(1).Text;
                if (!keywords.contains(found)) {
                    if (found[0] != '~') {
                        members.insert(name + "::" + found);
                    }
                    break;
                }
            }
        }
        statement.clear();
    };
    int braces = 0;
    int parens = 0;
    for (size_t i = text.find('{', start) + 1; i < text.size(); ++i) {
        const char ch = text[i];
        if (braces > 0) {
            braces += ch == '{' ? 1 : ch == '}' ? -1 : 0;
            continue;
        }
        if (ch == '}' && parens == 0) {
            break;
        }
        parens += ch == '(' ? 1 : ch == ')' ? -1 : 0;
        if (parens == 0 && (ch == ';' || ch == '{')) {
            finish();
            braces = ch == '{' ? 1 : 0;
            continue;
        }
        if (ch == ':' && text[i + 1] != ':' && text[i - 1] != ':') {
            std::string label = statement;
            std::erase_if(label, [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
            if (label == "public" || label == "private" || label == "protected") {
                isPublic = label == "public";
                isProtected = derived && label == "protected";
                statement.clear();
                continue;
            }
        }
        statement += ch;
    }
    return members;
}

// The functions that a header declares at the level of a namespace, as "Namespace::Name" with the innermost
// namespace's name: those of a class's body, and of a Detail namespace, which is the world's own, are not.
std::set<std::string> NamespaceFunctions(const std::string& header) {
    std::string text;
    {
        std::istringstream lines(header);
        for (std::string line; std::getline(lines, line);) {
            const std::string code = line.substr(0, line.find("//"));
            // The preprocessor's lines end no statement.
            if (code.find_first_not_of(" \t") == std::string::npos || code[code.find_first_not_of(" \t")] != '#') {
                text += code + "\n";
            }
        }
    }
    // A name with a class before its "::" is of a member defined outside the class's body.
    static const Base::Regex call(R"(((?:\w+(?:<[^<>()]*>)?::)*)(~?[A-Za-z_]\w*)\s*\()");
    static const Base::Regex opening(R"(^\s*(inline\s+)?namespace\s+([\w:]*)\s*$)");
    static const std::set<std::string> keywords = {"requires",      "noexcept", "decltype", "alignas",
                                                   "static_assert", "sizeof",   "void",     "operator"};
    std::set<std::string> functions;
    // For each brace open around a place: the namespace it opens, or empty for any other body.
    std::vector<std::string> scopes;
    std::string statement;
    int parens = 0;
    for (const char ch : text) {
        parens += ch == '(' ? 1 : ch == ')' ? -1 : 0;
        if (parens != 0 || (ch != ';' && ch != '{' && ch != '}')) {
            statement += ch;
            continue;
        }
        const bool atNamespace = !scopes.empty() && !scopes.back().empty() && scopes.back() != "Detail" &&
                                 std::ranges::none_of(scopes, [](const std::string& scope) { return scope.empty(); });
        if (ch == '}') {
            if (!scopes.empty()) {
                scopes.pop_back();
            }
        } else if (const std::optional<Base::RegexMatch> name = opening.Match(statement); name && ch == '{') {
            const std::string full = name->Group(2).Text;
            scopes.push_back(full.substr(full.rfind(':') == std::string::npos ? 0 : full.rfind(':') + 1));
        } else {
            if (atNamespace && statement.find("using ") == std::string::npos &&
                statement.find("= delete") == std::string::npos) {
                for (const Base::RegexMatch& match : call.Matches(statement)) {
                    if (!keywords.contains(match.Group(2).Text)) {
                        if (match.Group(1).Text.empty()) {
                            functions.insert(scopes.back() + "::" + match.Group(2).Text);
                        }
                        break;
                    }
                }
            }
            if (ch == '{') {
                scopes.emplace_back();
            }
        }
        statement.clear();
    }
    return functions;
}

std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path);
    EXPECT_TRUE(in) << path;
    return {std::istreambuf_iterator<char>(in), {}};
}

// Every class and struct that the world's headers define, and every function at the level of their namespaces, found
// by walking them so that one a later change adds must be swept or said to be left out, with why.
TEST(WorldMisuse, EveryPublicCallOfTheWorldHasARowOfTheSweep) {
    // Bases that game code derives from, whose protected members it calls too.
    const std::set<std::string> derived = {"SystemBase"};
    const std::map<std::string, std::string> leftOut = {
        {"BlobRef", "a shared read-only value that components hold, of no world, job or handle"},
        {"EntityRemap", "made by an instantiation for the components it copies, and handed to them alone"},
        {"ICustomBootstrap", "the program implements it and the engine calls it once, as it starts"},
        {"RunningJob", "the job pool's own, which marks the job a thread runs"},
        {"Chunk", "an archetype's storage, which game code reaches only through a ChunkView"},
        {"Entity", "a handle's value: its calls read the handle alone, of no world"},
        {"EntityException", "the error that the world throws"},
        {"LocalTransform", "a component's value: its calls compute on the value alone, of no world"},
        {"LocalToWorld", "a component's value: its calls compute on the value alone, of no world"},
        {"Buffer", "a component whose RemapEntities an instantiation calls, with the EntityRemap it makes"},
        {"LinkedEntityGroup", "a component whose RemapEntities an instantiation calls, with the EntityRemap it makes"},
        {"Parent", "a component whose RemapEntities an instantiation calls, with the EntityRemap it makes"},
        {"ScopeName", "the name of a component type that the type registry reads, of no world"},
        {"Entities::TypeIdOf", "the process's registry of component types, of no world"},
        {"Entities::RegisterComponentType", "the process's registry of component types, of no world"},
        {"Entities::TypeInfoOf", "the process's registry of component types, of no world"},
        {"Entities::TypeIdsOf", "the process's registry of component types, of no world"},
        {"TypeRegistry", "the process's registry of types, set as the program starts, of no world"},
        {"DefaultWorldInitialization", "the program's bootstrap calls it once as it starts, before any world"},
    };
    // Classes with fewer public calls than most, and how many: a system of the engine's own gives game code little
    // beyond what every system has.
    const std::map<std::string, size_t> fewCalls = {{"EntitiesGraphicsSystem", 2}, {"LocalToWorldSystem", 0}};
    static const Base::Regex definition(R"(^(class|struct) (\w+)(\s+final)?\s*(:\s[^;]*)?\{)");
    std::set<std::string> declared;
    int swept = 0;
    // Recursively, so that a header a later change adds in a subfolder joins by itself.
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(Testing::SourceDir() / "src/platform/entities")) {
        if (entry.path().extension() != ".h") {
            continue;
        }
        const std::string header = Read(entry.path());
        std::istringstream lines(header);
        for (std::string line; std::getline(lines, line);) {
            const std::optional<Base::RegexMatch> match = definition.Match(line);
            if (!match) {
                continue;
            }
            const std::string kind = match->Group(1).Text;
            const std::string name = match->Group(2).Text;
            if (leftOut.contains(name)) {
                continue;
            }
            const std::set<std::string> members = PublicMembers(header, name, derived.contains(name), kind);
            if (kind == "class") {
                ++swept;
                const auto few = fewCalls.find(name);
                EXPECT_GE(members.size(), few != fewCalls.end() ? few->second : 4u)
                    << "the reading of " << name << "'s declarations found almost nothing";
            }
            declared.insert(members.begin(), members.end());
        }
        for (const std::string& function : NamespaceFunctions(header)) {
            if (!leftOut.contains(function) && !leftOut.contains(function.substr(0, function.find(':')))) {
                declared.insert(function);
            }
        }
    }
    EXPECT_GE(swept, 11) << "the walk of the headers found too few classes";
    std::set<std::string> rows;
    for (const Row& row : Rows()) {
        EXPECT_TRUE(rows.insert(row.Member).second) << row.Member << " has two rows";
    }
    for (const std::string& member : declared) {
        EXPECT_TRUE(rows.contains(member)) << member << " is public and has no row in the misuse sweep";
    }
    for (const std::string& row : rows) {
        EXPECT_TRUE(declared.contains(row)) << row << " has a row but is no public member";
    }
}

// The calls that are refused inside a job, each with the member whose refusal it logs: its own, or that of the call
// it makes its answer with. Every other call must answer right there.
const std::map<std::string, std::string>& RefusedInAJob() {
    static const std::map<std::string, std::string> refused = {
        // Refused themselves.
        {"World::CreateArchetype", "World::CreateArchetype"},
        {"World::CreateEntity", "World::CreateEntity"},
        {"World::DestroyEntity", "World::DestroyEntity"},
        {"World::Instantiate", "World::Instantiate"},
        {"World::GetComponent", "World::GetComponent"},
        {"World::GetComponentRW", "World::GetComponentRW"},
        {"World::SetComponent", "World::SetComponent"},
        {"World::AddComponent", "World::AddComponent"},
        {"World::RemoveComponent", "World::RemoveComponent"},
        {"World::GetBuffer", "World::GetBuffer"},
        {"World::IsComponentEnabled", "World::IsComponentEnabled"},
        {"World::SetComponentEnabled", "World::SetComponentEnabled"},
        {"World::GetQuery", "World::GetQuery"},
        {"World::CreateSystem", "World::CreateSystem"},
        {"World::DestroySystem", "World::DestroySystem"},
        {"World::Systems", "World::Systems"},
        {"World::Update", "World::Update"},
        {"World::CompleteAllJobs", "World::CompleteAllJobs"},
        {"World::CompleteForRead", "World::CompleteForRead"},
        {"World::CompleteForWrite", "World::CompleteForWrite"},
        {"World::DependencyFor", "World::DependencyFor"},
        {"World::TrackJob", "World::TrackJob"},
        {"EntityQuery::CalculateEntityCount", "EntityQuery::CalculateEntityCount"},
        {"EntityQuery::Archetypes", "EntityQuery::Archetypes"},
        {"EntityQuery::ForEachChunk", "EntityQuery::ForEachChunk"},
        {"EntityQuery::ScheduleParallel", "EntityQuery::ScheduleParallel"},
        {"SystemBase::SetEnabled", "SystemBase::SetEnabled"},
        {"SystemBase::UpdateAfter", "SystemBase::UpdateAfter"},
        {"SystemBase::UpdateBefore", "SystemBase::UpdateBefore"},
        {"SystemBase::Update", "SystemBase::Update"},
        {"SystemBase::GetQuery", "SystemBase::GetQuery"},
        {"SystemBase::RequireForUpdate", "SystemBase::RequireForUpdate"},
        {"EntitiesGraphicsSystem::AddOverride", "EntitiesGraphicsSystem::AddOverride"},
        {"JobScheduler::CompleteAll", "JobScheduler::CompleteAll"},
        {"CommandBuffer::Playback", "CommandBuffer::Playback"},
        // Answered through a call that is refused there: what they did can be read no other way in a job.
        {"World::AddComponentType", "World::AddComponent"},
        {"World::RemoveComponentType", "World::RemoveComponent"},
        {"World::IsEnabled", "World::IsComponentEnabled"},
        {"World::SetEnabled", "World::SetComponentEnabled"},
        {"EntityQuery::EntityQuery", "EntityQuery::CalculateEntityCount"},
        {"EntityQuery::SetChangeFilter", "EntityQuery::CalculateEntityCount"},
        {"EntityQuery::ResetFilter", "EntityQuery::CalculateEntityCount"},
        {"EntityQuery::SetLastVersion", "EntityQuery::CalculateEntityCount"},
        {"EntityQuery::IsEmpty", "EntityQuery::CalculateEntityCount"},
        {"EntityQuery::IsEmptyIgnoreFilter", "EntityQuery::Archetypes"},
        {"EntityQuery::ToEntityArray", "EntityQuery::ForEachChunk"},
        {"EntityQuery::CompleteDependency", "World::CompleteForWrite"},
        {"EntityQuery::EnabledMask", "World::GetQuery"},
        {"SystemBase::After", "SystemBase::UpdateAfter"},
        {"SystemBase::Before", "SystemBase::UpdateBefore"},
        {"JobScheduler::RefusedCalls", "JobScheduler::CompleteAll"},
        {"QueryBuilder::With", "World::GetQuery"},
        {"QueryBuilder::WithRW", "World::GetQuery"},
        {"QueryBuilder::WithPresent", "World::GetQuery"},
        {"QueryBuilder::WithPresentRW", "World::GetQuery"},
        {"QueryBuilder::Without", "World::GetQuery"},
        {"QueryBuilder::IncludePrefab", "World::GetQuery"},
        {"QueryBuilder::FilterWriteGroup", "World::GetQuery"},
    };
    return refused;
}

// The calls whose wait in a job is refused only where what it waits for has not finished yet: one the main thread, as
// it waits for the job, may have run meanwhile. Each is either refused with the wait's refusal, or answers right.
const std::map<std::string, std::string>& RefusedInAJobUnlessDone() {
    static const std::map<std::string, std::string> refused = {{"JobScheduler::Schedule", "JobHandle::Complete"}};
    return refused;
}

// Makes calls of one case and keeps what the first that went wrong did, naming where it was made.
struct Outcome {
    std::string Wrong;
    void Run(const Row& row, Ctx& c, const char* where = nullptr) noexcept {
        c.Where = where ? where : "";
        std::optional<std::string> refusal = row.Refusal ? row.Refusal(c) : std::nullopt;
        bool orAnswer = false;
        if (!refusal && c.InJob) {
            const auto refused = RefusedInAJob().find(row.Member);
            const auto unlessDone = RefusedInAJobUnlessDone().find(row.Member);
            orAnswer = unlessDone != RefusedInAJobUnlessDone().end();
            refusal = refused != RefusedInAJob().end() ? InJob(refused->second)
                      : orAnswer                       ? InJob(unlessDone->second)
                                                       : "";
        }
        const size_t before = Refusals::SoFar();
        std::string wrong;
        bool right = false;
        std::optional<std::string> thrown;
        try {
            right = row.Call(c);
        } catch (const EntityException& error) {
            thrown = error.Message;
        } catch (const std::exception& error) {
            wrong = std::string("threw ") + error.what();
        } catch (...) {
            wrong = "threw something that is no exception";
        }
        std::vector<std::string> said = Refusals::Since(before);
        if (thrown) {
            said.push_back(*thrown);
        }
        const auto saying = [&](const std::string& text) {
            return std::ranges::any_of(said, [&](const std::string& line) { return line.find(text) != npos; });
        };
        const std::string told = said.empty() ? "nothing" : "\"" + said.front() + "\"";
        if (!wrong.empty()) {
        } else if (refusal && !refusal->empty()) {
            if (!saying(*refusal) && !(orAnswer && right && !thrown)) {
                wrong = "was not refused with \"" + *refusal + "\" but said " + told;
            } else if (c.Ended && !right && !thrown) {
                wrong = "was refused with \"" + *refusal + "\" but answered as more than a query that matches nothing";
            }
        } else if (refusal) {
            if (thrown) {
                wrong = "threw \"" + *thrown + "\" where it must answer";
            } else if (!right) {
                wrong = "answered wrong, and said " + told;
            }
        } else if (!right && !thrown && !saying(row.Member) &&
                   !saying(row.Member.substr(row.Member.rfind(':') + 1) + ":")) {
            wrong = "answered wrong, and said " + (said.empty() ? "nothing" : told + ", no refusal of its own");
        }
        if (!wrong.empty() && Wrong.empty()) {
            Wrong = where ? wrong + " (" + where + ")" : wrong;
        }
    }
    static constexpr size_t npos = std::string::npos;
};

// Runs one row's call in the way the misuse names, and says what was wrong, or nothing.
std::string RunCase(const Row& row, unsigned misuse) {
    JobScheduler::ForgetReported();
    {
        const std::lock_guard lock(Refusals::Mutex);
        Refusals::Lines.clear();
    }
    Probe::Slip.clear();
    Made::Alive = 0;
    Outcome outcome;
    {
        Scene main("main");
        World::SetDefaultGameObjectInjectionWorld(&main.World);
        std::optional<Scene> elsewhere;
        // Made before the world it queries ends, used there, and kept.
        std::optional<EntityQuery> kept;
        CommandBuffer buffer;
        Entity entity = main.Entity;
        Archetype* archetype = main.Archetype;
        ComponentLookup<Health> lookup = main.Lookup;
        JobHandle job = main.Job;
        SystemBase* system = main.System;
        EntitiesGraphicsSystem* graphics = main.Graphics;
        bool live = true;
        if (misuse == AfterWorldEnded || misuse == OfAnotherWorld) {
            elsewhere.emplace(misuse == OfAnotherWorld ? "other" : "ended");
            entity = elsewhere->Entity;
            archetype = elsewhere->Archetype;
            lookup = elsewhere->Lookup;
            job = elsewhere->Job;
            system = elsewhere->System;
            graphics = misuse == OfAnotherWorld ? elsewhere->Graphics : main.Graphics;
            live = false;
            // The buffer has served the other world.
            buffer.SetComponent(entity, Health{7});
            buffer.Playback(elsewhere->World);
            if (misuse == AfterWorldEnded) {
                system = main.System;
                kept.emplace(elsewhere->World, World::Query().WithRW<Health>().With<Active>());
                kept->SetChangeFilter<Health>();
                (void)kept->CalculateEntityCount();
                kept->ScheduleParallel([](const ChunkView& view) noexcept { view.Get<Health>()[0].Value = 1; });
                elsewhere.reset();
            }
        } else if (misuse == ThreadPlaceholder) {
            // And a job scheduled and waited for there.
            std::thread([&] {
                entity = buffer.CreateEntity(*main.Archetype);
                job = JobScheduler::Schedule(2, [](int32_t) noexcept {}, std::span(&main.Job, 1));
                job.Complete();
            }).join();
            live = false;
        }
        const bool placeholder = misuse == ThreadPlaceholder;
        Ctx c{main.World,
              *main.Query,
              buffer,
              entity,
              main.Plain,
              *archetype,
              lookup,
              job,
              system,
              false,
              live,
              archetype == main.Archetype,
              live || misuse == OfAnotherWorld,
              !elsewhere && misuse != AfterWorldEnded,
              placeholder ? 1 : 0,
              live || placeholder,
              false,
              misuse != OfAnotherWorld,
              graphics};
        c.Ended = kept ? &*kept : nullptr;
        if (misuse == FromJob) {
            std::atomic<bool> ran{false};
            std::function<bool()> later;
            main.Query
                ->ScheduleParallel([&](const ChunkView&) noexcept {
                    if (!ran.exchange(true)) {
                        Ctx inJob = c;
                        inJob.InJob = true;
                        inJob.Later = &later;
                        outcome.Run(row, inJob);
                    }
                })
                .Complete();
            main.World.CompleteAllJobs();
            // What its commands did, once they are played after it.
            if (later) {
                std::string wrong;
                try {
                    buffer.Playback(main.World);
                    if (!later()) {
                        wrong = "played what it recorded in a job wrong";
                    }
                } catch (const std::exception& error) {
                    wrong = std::string("played what it recorded in a job with an error: ") + error.what();
                }
                if (!wrong.empty() && outcome.Wrong.empty()) {
                    outcome.Wrong = wrong;
                }
            }
        } else if (misuse == FromCallback) {
            // A walk over chunks, then a system's OnCreate, OnUpdate and OnDestroy.
            main.Query->ForEachChunk([&](const ChunkView&) { outcome.Run(row, c, "in a walk"); });
            // What the walk recorded, which its refused playback kept.
            try {
                buffer.Playback(main.World);
            } catch (const EntityException&) {
            }
            // With the system's own query, which its end frees.
            const auto in = [&](const char* where, SystemBase& self, bool ending) {
                Ctx own{c.World,
                        *static_cast<Probe&>(self).Own,
                        c.Buffer,
                        c.Entity,
                        c.Plain,
                        c.Archetype,
                        c.Lookup,
                        c.Job,
                        &self,
                        ending,
                        c.World.Exists(c.Entity),
                        c.Own,
                        c.Found,
                        c.LookupOwn,
                        c.Pending,
                        c.World.Exists(c.Entity),
                        false,
                        true,
                        c.Graphics};
                outcome.Run(row, own, where);
            };
            Probe::OnCreateHook = [&](SystemBase& self) { in("in OnCreate", self, false); };
            Probe* probe = nullptr;
            try {
                probe = &main.World.CreateSystem<Probe>();
            } catch (const EntityException&) {
            }
            Probe::OnCreateHook = nullptr;
            Probe::OnUpdateHook = [&](SystemBase& self) { in("in OnUpdate", self, false); };
            try {
                main.World.Update(0.f);
            } catch (const EntityException&) {
            }
            Probe::OnUpdateHook = nullptr;
            Probe::OnDestroyHook = [&](SystemBase& self) { in("in OnDestroy", self, true); };
            if (probe && main.World.GetSystem<Probe>() == probe) {
                try {
                    main.World.DestroySystem(*probe);
                } catch (const EntityException&) {
                }
            }
            // And in OnDestroy as its world ends, with that world's own handles.
            {
                CommandBuffer commands;
                std::optional<Scene> ending;
                ending.emplace("main");
                Ctx last{ending->World,
                         *ending->Query,
                         commands,
                         ending->Entity,
                         ending->Plain,
                         *ending->Archetype,
                         ending->Lookup,
                         ending->Job,
                         ending->System,
                         false,
                         true,
                         true,
                         true,
                         true,
                         0,
                         true,
                         false,
                         true,
                         ending->Graphics};
                // Made ends after the probe, whose OnDestroy throws.
                ending->World.CreateSystem<Made>();
                ending->World.CreateSystem<Probe>();
                Probe::OnDestroyHook = [&](SystemBase& self) {
                    last.Live = last.LiveOnPlayback = last.World.Exists(last.Entity);
                    last.System = &self;
                    last.Ending = true;
                    outcome.Run(row, last, "in OnDestroy as its world ends");
                    throw EntityException("an OnDestroy that throws as its world ends");
                };
                ending.reset();
            }
            Probe::OnDestroyHook = nullptr;
        } else if (misuse == Twice) {
            outcome.Run(row, c);
            c.Live = c.LiveOnPlayback = main.World.Exists(c.Entity);
            outcome.Run(row, c, "the second time");
        } else {
            outcome.Run(row, c);
        }
        // What a job or a callback recorded is played once it is over.
        try {
            buffer.Playback(main.World);
        } catch (const EntityException&) {
        }
        main.World.CompleteAllJobs();
    }
    if (!outcome.Wrong.empty()) {
        return outcome.Wrong;
    }
    return Made::Alive != 0 ? "a system was made and never ended" : Probe::Slip;
}

// Prints its table, a call a row and a misuse a column; KVN_SWEEP_CASE=Member:column tries that one case alone.
TEST(WorldMisuse, EachPublicCallMadeEachWrongWayEndsInAClearErrorOrTheRightResult) {
    Engine::Log::MessageReceivedThreaded.Add(&Refusals::Capture);
    // The refusals are counted, not shown: a failing case names call and misuse.
    Engine::Log::SetConsoleEnabled(false);
    const char* only = std::getenv("KVN_SWEEP_CASE");
    const std::string wanted = only != nullptr ? only : "";
    std::map<std::string, std::map<unsigned, std::string>> table;
    const std::vector<Row>& rows = Rows();
    std::vector<std::pair<const Row*, unsigned>> chosen;
    for (const Row& row : rows) {
        for (unsigned misuse = 1; misuse <= ThreadPlaceholder; misuse <<= 1) {
            if ((row.Misuses & misuse) != 0 && (wanted.empty() || row.Member + ":" + ColumnOf(misuse) == wanted)) {
                chosen.emplace_back(&row, misuse);
            }
        }
    }
    if (!wanted.empty() && chosen.empty()) {
        // A mistyped or stale case would try nothing and pass: the soak reads this line to end with status 2.
        const std::string told =
            fmt::format("No case '{}' in the world sweep: its cases are CALL:COLUMN, such as '{}:{}'", wanted,
                        rows.front().Member, ColumnOf(rows.front().Misuses & ~(rows.front().Misuses - 1)));
        std::cout << told << "\n";
        Engine::Log::SetConsoleEnabled(true);
        Engine::Log::MessageReceivedThreaded.Remove(&Refusals::Capture);
        FAIL() << told;
    }
    chosen = Testing::ShardOf(std::move(chosen),
                              [](const auto& each) { return each.first->Member + ":" + ColumnOf(each.second); });
    const std::chrono::seconds limit = Testing::SweepCaseLimit(60);
    // What the runs before this one, which a crash ended, settled: shown and counted as they ended.
    const std::map<std::string, std::string> settled = Testing::SettledCases();
    int cases = 0;
    int failed = 0;
    for (const auto& [row, misuse] : chosen) {
        const std::string name = row->Member + ":" + ColumnOf(misuse);
        ++cases;
        if (const auto earlier = settled.find(name); earlier != settled.end()) {
            table[row->Member][misuse] = earlier->second;
            if (earlier->second != "held") {
                ++failed;
                ADD_FAILURE() << "The case " << name << " came to '" << earlier->second << "' in an earlier run.";
            }
            continue;
        }
        std::string wrong;
        {
            const Testing::SweepCase running(name, limit);
            wrong = RunCase(*row, misuse);
        }
        table[row->Member][misuse] = wrong.empty() ? "held" : "FAILED";
        Testing::TellSettled(name, table[row->Member][misuse]);
        if (!wrong.empty()) {
            ++failed;
            ADD_FAILURE() << "broke: " << name << ": " << row->Member << " " << NameOf(misuse) << ": " << wrong;
            std::cout << "broke: " << name << ": " << NameOf(misuse) << ": " << wrong << "\n";
        }
    }
    Engine::Log::SetConsoleEnabled(true);
    Engine::Log::MessageReceivedThreaded.Remove(&Refusals::Capture);
    {
        const std::lock_guard lock(Refusals::Mutex);
        Refusals::Lines.clear();
    }
    World::SetDefaultGameObjectInjectionWorld(nullptr);
    EXPECT_GT(cases, 0) << "no call and misuse is named " << wanted;

    std::cout << fmt::format("World misuse: {} calls, {} cases\n", table.size(), cases);
    std::string header = fmt::format("{:<44}", "call");
    for (unsigned misuse = 1; misuse <= ThreadPlaceholder; misuse <<= 1) {
        header += fmt::format(" {:<12}", ColumnOf(misuse));
    }
    std::cout << header.substr(0, header.find_last_not_of(' ') + 1) << "\n";
    for (const auto& [member, cells] : table) {
        std::string line = fmt::format("{:<44}", member);
        for (unsigned misuse = 1; misuse <= ThreadPlaceholder; misuse <<= 1) {
            const auto cell = cells.find(misuse);
            line += fmt::format(" {:<12}", cell == cells.end() ? "-" : cell->second);
        }
        std::cout << line.substr(0, line.find_last_not_of(' ') + 1) << "\n";
    }
    std::cout << fmt::format("World misuse: {} of {} cases held every invariant.\n", cases - failed, cases);
}

// A case's watchdog bounds its progress, not its whole: a case that marks none is hung after its limit, and one that
// goes on marking is cut off only at five times the limit. Its clock is stepped here, ten times as fast as real time,
// so that each outcome is the watchdog's however the machine's load paces its looks.
TEST(SweepCaseDeathTest, IsHungAfterALimitWithoutProgressAndOnlyAtFiveLimitsWhileItGoesOn) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    static std::atomic<int64_t> stepped{0};
    const Testing::SweepCase::Clock clock = [] {
        return std::chrono::steady_clock::time_point(std::chrono::milliseconds(stepped.load()));
    };
    constexpr std::chrono::seconds Limit(2);
    const auto play = [&](const char* name, bool marks) {
        const Testing::SweepCase running(name, Limit, clock);
        for (;;) {
            if (marks) {
                Testing::SweepCase::Progressed();
            }
            stepped += 100;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
    EXPECT_DEATH(play("still", false), "The case still went 2 s without progress");
    EXPECT_DEATH(play("busy", true), "The case busy ran for more than 10 s");
}

/// What scripts/soak says of a sweep's log that ends inside a case, as an ASan abort or a watchdog leaves it.
std::string ToldOfACutLog(const std::string& log) {
    const std::filesystem::path file = Testing::ScratchDir() / "sweep-world.txt";
    std::ofstream(file) << log;
    const std::string command =
        "bash -c " +
        Testing::ShellWord(fmt::format("source {} && preset=asan && tell_unfinished {} world",
                                       Testing::ShellWord((Testing::SourceDir() / "scripts" / "sweeps.sh").string()),
                                       Testing::ShellWord(file.string())));
    return Testing::RunShell(command).Said;
}

// The sweep's script names the case a run ended in, from its last "case:" line, and whether it crashed or hung: hung
// only where the case's own watchdog said so, as a process killed from outside (status 137) is no hung case.
TEST(WorldMisuse, ARunCutInsideACaseIsToldAsThatCaseBroken) {
    const std::string started = "World misuse: the table follows\ncase: World::CreateEntity:job\n"
                                "case: World::DestroyEntity:twice\n";
    const std::string again =
        "    again: scripts/soak --sweep world --case 'World::DestroyEntity:twice' --preset asan\n";
    struct Cut {
        std::string Log;
        std::string Told;
    };
    for (const Cut& cut : {
             Cut{started + "==1==ERROR: AddressSanitizer: heap-use-after-free\n",
                 "    broke: World::DestroyEntity:twice: crashed\n" + again},
             Cut{started + "hung: World::DestroyEntity:twice\n",
                 "    broke: World::DestroyEntity:twice: hung\n" + again},
             Cut{started, "    broke: World::DestroyEntity:twice: crashed\n" + again},
             Cut{"World misuse: the table follows\n", ""},
         }) {
        EXPECT_EQ(ToldOfACutLog(cut.Log), cut.Told) << cut.Log;
    }
}

/// Runs the sweep's script's past_crashes over a stand-in for a sweep's test process, which plays the cases A to D (a
/// test "Fake.Before" ending before them) and aborts as each case that `crashIn` names starts, or once it has told
/// that each that `hungIn` names hung, unless a run before settled it; "start" in `crashIn` aborts before any case.
/// Each case takes `pace` seconds of a clock that the stand-in steps, which the script's watcher reads in place of its
/// own and sees at each step, and one that `stallIn` names never ends, stepping the clock on while it waits. With
/// `progress`, the script stops a run that has met no case for that many seconds of that clock. Prints each log that
/// the runs left, after a "== LOG" line, and then what the script said of a stopped run.
std::string PastCrashes(const std::string& crashIn, const std::string& hungIn = "", const std::string& stallIn = "",
                        int pace = 0, int progress = 0) {
    const std::filesystem::path folder = Testing::ScratchDir() / "past-crashes";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::filesystem::path fake = folder / "fake-tests";
    const std::filesystem::path clock = folder / "clock";
    std::ofstream(clock) << "0\n";
    std::ofstream(fake) << R"sh(#!/usr/bin/env bash
# The clock is replaced whole, so that the watcher never reads half a number; under a watcher, each step waits until
# it has read the new time.
step() {
    local now=$(($(<"$CLOCK") + $1))
    echo "$now" >"$CLOCK.new" && mv -f "$CLOCK.new" "$CLOCK"
    while [[ -n $WATCHED && $(<"$CLOCK.read") != "$now" ]]; do sleep 0.01; done 2>/dev/null
}
filter=${1#--gtest_filter=}
echo "filter: $filter"
[[ $filter == *-*Fake.Before* ]] || echo "[       OK ] Fake.Before (1 ms)"
[[ " $CRASH_IN " != *" start "* ]] || exit 134
for name in A B C D; do
    cell=$(awk -F'\t' -v name="$name" '$1 == name { cell = $2 } END { print cell }' "$KVN_SWEEP_SETTLED")
    if [[ -n $cell ]]; then
        table+="$name $cell"$'\n'
        continue
    fi
    echo "case: $name"
    [[ " $CRASH_IN " != *" $name "* ]] || exit 134
    [[ " $HUNG_IN " != *" $name "* ]] || { echo "hung: $name" && exit 134; }
    if [[ " $STALL_IN " == *" $name "* ]]; then
        while :; do step 1; done
    fi
    step "$PACE"
    printf 'settled: %s\theld\n' "$name"
    table+="$name held"$'\n'
done
[[ " $CRASH_IN " != *" end "* ]] || exit 1
printf '%s' "$table"
echo "Fake: 4 of 4"
)sh";
    std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
    const std::string script =
        fmt::format("source {} && export CRASH_IN={} HUNG_IN={} STALL_IN={} PACE={} CLOCK={} WATCHED={} && {} "
                    "past_crashes {} \"^Fake: \" 1 Fake.* {} "
                    "&& for log in \"${{swept_logs[@]}}\"; do echo \"== ${{log##*/}}\"; cat \"$log\"; done "
                    "&& if [[ -n $swept_stopped ]]; then echo \"stopped: $swept_stopped\"; fi",
                    Testing::ShellWord((Testing::SourceDir() / "scripts" / "sweeps.sh").string()),
                    Testing::ShellWord(crashIn), Testing::ShellWord(hungIn), Testing::ShellWord(stallIn), pace,
                    Testing::ShellWord(clock.string()), progress > 0 ? "1" : "",
                    progress > 0 ? fmt::format("progress={} progress_clock={} progress_look=0.01", progress,
                                               Testing::ShellWord(clock.string()))
                                 : "",
                    Testing::ShellWord((folder / "sweep.txt").string()), Testing::ShellWord(fake.string()));
    const std::string command = "bash -c " + Testing::ShellWord(script);
    return Testing::RunShell(command).Said;
}

// A crash in one case of a sweep that shares one process hides none after it: the script goes on past it in a fresh
// process, which shows the crashed case as crashed and what the runs before settled as they ended, and leaves out the
// tests that those runs ended.
TEST(WorldMisuse, ASweepGoesOnPastACrashedCaseInAFreshProcess) {
    const std::string first = "== sweep.txt\nfilter: Fake.*\n[       OK ] Fake.Before (1 ms)\ncase: A\n";
    const std::string whole = "settled: A\theld\ncase: B\nsettled: B\theld\ncase: C\nsettled: C\theld\ncase: D\n"
                              "settled: D\theld\nA held\nB held\nC held\nD held\nFake: 4 of 4\n";
    EXPECT_EQ(PastCrashes(""), first + whole);
    EXPECT_EQ(PastCrashes("B D"), first + "settled: A\theld\ncase: B\n"
                                          "== sweep-2.txt\nfilter: Fake.*-Fake.Before\ncase: C\nsettled: C\theld\n"
                                          "case: D\n"
                                          "== sweep-3.txt\nfilter: Fake.*-Fake.Before\n"
                                          "A held\nB crashed\nC held\nD crashed\nFake: 4 of 4\n");
    EXPECT_EQ(PastCrashes("", "C"), first + "settled: A\theld\ncase: B\nsettled: B\theld\ncase: C\nhung: C\n"
                                            "== sweep-2.txt\nfilter: Fake.*-Fake.Before\ncase: D\nsettled: D\theld\n"
                                            "A held\nB held\nC hung\nD held\nFake: 4 of 4\n");
    // A run that ended outside any case has no case to go on past: the script tells that it ended without its table.
    EXPECT_EQ(PastCrashes("start"), "== sweep.txt\nfilter: Fake.*\n[       OK ] Fake.Before (1 ms)\n");
    // Nor has one that ended after its last case settled (a later test of the process that failed before a case of
    // its own): that case held, and no fresh run blames it.
    EXPECT_EQ(PastCrashes("end"), first + whole.substr(0, whole.find("A held")));
}

// The bound on a sweep's run is on its progress, not on the whole: a run whose cases go on starting and settling goes
// on however long it takes, and one in which none does for the bound is stopped, which says the case then running and
// how many had settled, blames that case neither as hung (only its own watchdog tells that) nor as crashed, and is not
// followed by a fresh run.
TEST(WorldMisuse, ASweepIsStoppedForWantOfProgressAndBlamesNoCaseForIt) {
    const std::string first = "== sweep.txt\nfilter: Fake.*\n[       OK ] Fake.Before (1 ms)\ncase: A\n";
    // Four cases of two seconds each under a bound of five: longer as a whole than the bound. The seconds are the
    // stand-in's steps of the clock that the watcher reads, so that no real wait decides the outcome.
    EXPECT_EQ(PastCrashes("", "", "", 2, 5),
              first + "settled: A\theld\ncase: B\nsettled: B\theld\ncase: C\nsettled: C\theld\ncase: D\n"
                      "settled: D\theld\nA held\nB held\nC held\nD held\nFake: 4 of 4\n");
    const std::filesystem::path log = Testing::ScratchDir() / "past-crashes" / "sweep.txt";
    EXPECT_EQ(PastCrashes("", "", "C", 0, 2),
              first +
                  "settled: A\theld\ncase: B\nsettled: B\theld\ncase: C\nstopped: no case started or settled "
                  "for 2 s, while 'C' was running, after 2 had settled: see " +
                  log.string() + "\n");
    // A case that crashed before the stopped run is counted among those settled.
    EXPECT_EQ(PastCrashes("A", "", "C", 0, 2),
              first +
                  "== sweep-2.txt\nfilter: Fake.*-Fake.Before\ncase: B\nsettled: B\theld\ncase: C\n"
                  "stopped: no case started or settled for 2 s, while 'C' was running, after 2 had settled: see " +
                  (log.parent_path() / "sweep-2.txt").string() + "\n");
}

} // namespace
