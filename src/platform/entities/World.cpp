/*
 * Keeps entities in dense chunks grouped by their exact set of component types, and finds each one
 * through a record of its chunk and slot. Structural changes wait for the tracked jobs before they
 * move slots and repair records, while access to one component waits only for jobs that clash on
 * its type. Queries gather the chunks of matching archetypes and turn what they read and write
 * into job dependencies. Systems run in sorted order, with the world version raised around each so
 * that change filters can tell new writes from old. Command buffers hold changes recorded
 * meanwhile and replay them in a fixed order.
 */
#include "platform/entities/World.h"

#include "platform/entities/CommandBuffer.h"
#include "platform/entities/System.h"

#include "base/TypeName.h"

#include "platform/engine/Log.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <mutex>

namespace Engine::Entities {

void Detail::AccessViolation(TypeId type, bool write, bool declaredRead, bool lookup) noexcept {
    constexpr uint64_t Access = 0x61636365737321;
    // The low three bits of the key hold the flags and the type sits above them. Type 5, written
    // though declared read-only and without a lookup, gives 40 | 4 | 2 = 46, while a plain
    // undeclared read of it gives 40, so the two are reported apart.
    if (!FirstReport(ReportKey(Access, uint64_t(uint32_t(type)) << 3 | uint64_t(write) << 2 |
                                           uint64_t(declaredRead) << 1 | uint64_t(lookup)))) {
        return;
    }
    const std::string name = Base::Demangle(std::string(TypeInfoOf(type).Name).c_str());
    const char* what = write && declaredRead ? "writes {}{}, which it declared read-only"
                       : write               ? "writes {}{}, which it did not declare"
                                             : "reads {}{}, which it did not declare";
    // The text is picked at run time, so it goes through fmt::runtime, since fmt checks constant
    // format strings at compile time. Each of the three texts must keep exactly two placeholders,
    // for the type's name and the lookup suffix.
    Log::Write(LogType::Assert,
               "A chunk job " + fmt::format(fmt::runtime(what), name, lookup ? " through a lookup" : "") + ".");
}

// Draws numbers from one counter for the whole process, used both for entity versions and for
// command buffer stamps. Relaxed order is enough, because callers need only a number of their own
// and publish no other data through it.
uint32_t Detail::NextUniqueVersion() noexcept {
    static std::atomic<uint32_t> s_Next{1};
    uint32_t version = s_Next.fetch_add(1, std::memory_order_relaxed);
    // Zero is the null entity's version, and that of a placeholder of no round.
    while (version == 0) {
        version = s_Next.fetch_add(1, std::memory_order_relaxed);
    }
    return version;
}

void Detail::IndexOutsideChunk(TypeId type, int32_t index, int32_t count) noexcept {
    constexpr uint64_t Index = 0x696E646578;
    // The key holds the type but not the index, so a job that strays with many different indices
    // gets one message for each type.
    if (!FirstReport(ReportKey(Index, uint32_t(type)))) {
        return;
    }
    Log::Write(LogType::Assert, fmt::format("A ChunkView was given the entity index {} for the enabled state of {}, "
                                            "outside its chunk of {} entities; nothing was read or changed.",
                                            index, Base::Demangle(std::string(TypeInfoOf(type).Name).c_str()), count));
}

namespace {
// Not owned. A world clears this as it ends, but only if it is the default itself, so ending some
// other world leaves it in place.
World* s_DefaultWorld = nullptr;

// Begins a component's life in a slot that holds no live object. A type of size 0 has no storage
// and exists only as its enabled bit, which is set here for either sort: a new component starts
// enabled.
void ConstructSlot(Chunk& chunk, int32_t column, int32_t index) {
    const ComponentTypeInfo& info = chunk.Owner->Info(column);
    if (info.Size != 0) {
        info.Construct(chunk.Columns[size_t(column)] + info.Size * size_t(index));
    }
    chunk.Enabled[size_t(column)] |= Chunk::Bit(index);
}

// Ends the object in a slot but leaves its enabled bit alone, which is up to the caller. Trivial
// types are skipped because they have no destructor work to do.
void DestroySlot(Chunk& chunk, int32_t column, int32_t index) {
    const ComponentTypeInfo& info = chunk.Owner->Info(column);
    if (info.Size != 0 && !info.Trivial) {
        info.Destroy(chunk.Columns[size_t(column)] + info.Size * size_t(index));
    }
}

// Nothing is checked here: the column must exist in the chunk's archetype. Index 3 of a type of 16
// bytes lies 48 bytes into its column, and for a type of size 0 all indices give the column's
// start.
unsigned char* At(Chunk& chunk, int32_t column, int32_t index) {
    return chunk.Columns[size_t(column)] + chunk.Owner->Info(column).Size * size_t(index);
}

// One 64-bit word holds the enabled flags of a whole column, one bit for each slot, so the index
// must be below 64. The other slots' bits keep their value.
void SetBit(uint64_t& bits, int32_t index, bool on) {
    bits = on ? (bits | Chunk::Bit(index)) : (bits & ~Chunk::Bit(index));
}
} // namespace

// Adds a type once. The search for a duplicate comes before the capacity test, so naming a type
// again is accepted even when the list is full, and only a new type beyond MaxTypes throws.
void JobAccess::Add(std::array<TypeId, MaxTypes>& list, size_t& count, TypeId id) {
    if (std::find(list.begin(), list.begin() + ptrdiff_t(count), id) != list.begin() + ptrdiff_t(count)) {
        return;
    }
    if (count == MaxTypes) {
        throw EntityException("A job names too many component types.");
    }
    list[count++] = id;
}

World::World(std::string name) : m_Name(std::move(name)) {}

// The order of the steps matters: jobs finish, systems end while the store is still whole, the
// jobs they left behind finish, the systems are freed, queries learn that the world is gone, and
// only then are the components destroyed.
World::~World() {
    CompleteEveryJob();
    // Set before the first OnDestroy runs, because AddSystem reads it to turn away systems that
    // would come too late to be run or ended.
    m_Ending = true;
    // Newest first. An OnDestroy may destroy other systems (helpers it owns), which the list then lacks: each system
    // is ended once, whoever ends it first.
    std::vector<SystemBase*> ending;
    for (auto it = m_Systems.rbegin(); it != m_Systems.rend(); ++it) {
        ending.push_back(it->System.get());
    }
    for (SystemBase* system : ending) {
        // The pointer may already dangle if an earlier OnDestroy destroyed this system, so its
        // address is looked up in the list before anything is read through it.
        const bool present =
            std::ranges::any_of(m_Systems, [system](const SystemEntry& entry) { return entry.System.get() == system; });
        if (present && !system->m_Ending) {
            system->m_Ending = true;
            // A destructor cannot pass it on: one that throws is logged, and the others still end.
            try {
                system->OnDestroy();
            } catch (const std::exception& error) {
                Log::Write(LogType::Error, fmt::format("World \"{}\": the OnDestroy of {} threw as the world ended: {}",
                                                       m_Name, Base::Demangle(typeid(*system).name()), error.what()));
            } catch (...) {
                Log::Write(LogType::Error, fmt::format("World \"{}\": the OnDestroy of {} threw as the world ended.",
                                                       m_Name, Base::Demangle(typeid(*system).name())));
            }
        }
    }
    // What an OnDestroy scheduled (a last job over the system's queries) is done before the store goes.
    CompleteEveryJob();
    m_Systems.clear();
    m_Alive = false;
    // Queries can outlive the world and hold a plain pointer to it. They test this token first, so
    // it has to expire before the store they would reach is taken apart.
    m_AliveToken.reset();
    // Chunks hold their components as raw storage, so each object is destroyed by hand. Only the
    // slots below Count hold live objects; going further would destroy what was never constructed.
    for (auto& archetype : m_Archetypes) {
        for (const auto& chunk : archetype->Chunks()) {
            for (int32_t column = 0; column < int32_t(archetype->Types().size()); ++column) {
                for (int32_t i = 0; i < chunk->Count; ++i) {
                    DestroySlot(*chunk, column, i);
                }
            }
        }
    }
    if (s_DefaultWorld == this) {
        s_DefaultWorld = nullptr;
    }
}

World* World::DefaultGameObjectInjectionWorld() noexcept {
    return s_DefaultWorld;
}

void World::SetDefaultGameObjectInjectionWorld(World* world) noexcept {
    s_DefaultWorld = world;
}

// Stands in where a refused call must still return a reference. Jobs on several threads may be
// refused at the same moment, so the query is made under call_once.
EntityQuery& World::RefusedQuery() {
    // Templates only, which no query yields unless it includes them: it matches nothing. Made when first refused, as
    // the archetype below is.
    std::call_once(m_RefusedQueryOnce,
                   [this] { m_RefusedQuery = std::make_unique<EntityQuery>(*this, Query().WithPresent<Prefab>()); });
    return *m_RefusedQuery;
}

// One archetype without component types, shared by all worlds and entered in no world's list of
// owned ones. RefuseForeign recognises it by its address and can then explain where it came from.
Archetype& World::RefusedArchetype() {
    // Made when first refused, not with the world: an archetype registers the component types it asks after, and a
    // world is often made before the program has named the types it scans.
    static Archetype s_Refused(std::vector<TypeId>{});
    return s_Refused;
}

// Returns the archetype with exactly these types and makes it only if there is none yet. Sorting
// and dropping duplicates give each set a single form: {3, 1, 3} and {1, 3} both become {1, 3} and
// share one archetype.
Archetype& World::CreateArchetype(std::vector<TypeId> types) {
    if (RefusedInJob("CreateArchetype")) [[unlikely]] {
        return RefusedArchetype();
    }
    std::sort(types.begin(), types.end());
    types.erase(std::unique(types.begin(), types.end()), types.end());
    for (const auto& archetype : m_Archetypes) {
        if (archetype->Types() == types) {
            return *archetype;
        }
    }
    // Archetypes are appended and held by pointer. Queries rely on the first, since they remember
    // how many they have looked at, and callers on the second, since their references must survive
    // the list's growth.
    m_Archetypes.push_back(std::make_unique<Archetype>(std::move(types)));
    m_Archetypes.back()->SetOwnerWorld(this);
    m_Owned.insert(m_Archetypes.back().get());
    return *m_Archetypes.back();
}

bool World::Exists(Entity e) const noexcept {
    return Find(e) != nullptr;
}

const Archetype* World::ArchetypeOf(Entity e) const noexcept {
    const Record* record = Find(e);
    return record ? record->Chunk->Owner : nullptr;
}

// Gives an entity its index, version and slot, but constructs no component and sets no enabled
// bit. The caller must do both for each column before anything else looks at the chunk.
Entity World::Allocate(Archetype& archetype, Chunk*& chunk, int32_t& index) {
    Entity e;
    // A freed index is used again before the table grows. Its record was given a new version when
    // the previous entity was destroyed, so a handle kept from then carries a version that no
    // longer fits.
    if (!m_FreeIndices.empty()) {
        e.Index = m_FreeIndices.back();
        m_FreeIndices.pop_back();
    } else {
        e.Index = int32_t(m_Records.size());
        m_Records.push_back({.Version = int32_t(Detail::NextUniqueVersion())});
    }
    Record& record = m_Records[size_t(e.Index)];
    e.Version = record.Version;
    chunk = &archetype.ChunkWithRoom(m_Version);
    index = chunk->Count++;
    chunk->Entities[index] = e;
    record.Chunk = chunk;
    record.Index = index;
    ++m_Live;
    return e;
}

namespace Detail {
// The item that this thread runs, kept by the job pool: read on every main-thread access to the store, so it is
// where one load finds it.
[[gnu::tls_model("initial-exec")]] extern constinit thread_local JobScheduler::RunningItem t_Running;
} // namespace Detail

// Runs on nearly each entry to the store, so the usual case costs one thread-local load and a
// compare. A true answer means the caller must return at once without touching the world.
bool World::RefusedInJob(const char* member) noexcept {
    if (Detail::t_Running.Job == 0) [[likely]] {
        return false;
    }
    return RefuseInJob(member);
}

// Always answers true, so that RefusedInJob can pass the result on. CountRefusal counts each call
// but picks out only the first for a member and kind of job; later ones leave before any text is
// built.
bool World::RefuseInJob(const char* member) noexcept {
    // A member of another class (CommandBuffer::Playback) comes with its class's name.
    const bool own = std::string_view(member).find("::") == std::string_view::npos;
    if (!Detail::CountRefusal(own ? "World::" : "", member)) [[likely]] {
        return true;
    }
    // Why has a default, so a table entry with two fields gets the general reason and one with
    // three gives its own.
    struct Refusal {
        std::string_view Member;
        const char* Instead;
        const char* Why = "it waits for jobs, which may be this one, and touches the store that other jobs work on";
    };
    static constexpr const char* Grows = "it may change or grow the world's tables, which other threads read "
                                         "meanwhile";
    static constexpr const char* Structural = "record the change in a command buffer and play it back on the main "
                                              "thread once the job is complete";
    static constexpr const char* Prepare = "make it on the main thread before the job is scheduled (in the system's "
                                           "OnCreate, say) and hand it to the job";
    static constexpr const char* Order = "the main thread reads the systems' order and their switches as it updates "
                                         "the world";
    // The size is written out, so it must grow with the table: a number above the count of entries
    // would add entries with an empty Member and a null Instead.
    static constexpr std::array<Refusal, 27> Instead{
        {{"GetComponent", "read the job's own chunk through its ChunkView and other entities through a "
                          "ComponentLookup named in the job's access"},
         {"IsComponentEnabled", "ask the job's ChunkView, or a ComponentLookup named in the job's access"},
         {"GetComponentRW", "write the job's own chunk through its ChunkView (Get<T>) and other entities through "
                            "ComponentLookup::ForWrite, named among the job's writes"},
         {"SetComponent", "write the job's own chunk through its ChunkView (Get<T>) and other entities through "
                          "ComponentLookup::ForWrite, named among the job's writes"},
         {"SetComponentEnabled", "switch it through the job's ChunkView (SetEnabled)"},
         {"CreateArchetype", Prepare, Grows},
         {"GetQuery", Prepare, Grows},
         {"SystemBase::GetQuery", Prepare, Grows},
         {"SystemBase::RequireForUpdate", "name the queries a system needs on the main thread (in its OnCreate, say)",
          "the main thread reads a system's queries in every update of the world"},
         {"SystemBase::Update", "update the world on the main thread"},
         {"SystemBase::SetEnabled", "switch systems on and off on the main thread, between updates", Order},
         {"SystemBase::UpdateAfter", "name the update order on the main thread (in the system's OnCreate, say)", Order},
         {"SystemBase::UpdateBefore", "name the update order on the main thread (in the system's OnCreate, say)",
          Order},
         {"EntitiesGraphicsSystem::AddOverride", "add overrides on the main thread, as the system is set up",
          "the main thread reads the overrides each time it draws"},
         {"CreateSystem", "create systems on the main thread", Grows},
         {"DestroySystem", "destroy systems on the main thread"},
         {"Update", "update the world on the main thread"},
         {"Systems", "ask on the main thread, before the job is scheduled", Grows},
         {"CompleteAllJobs", "give the jobs this one needs as its dependencies when it is scheduled"},
         {"CompleteForRead", "give the jobs this one needs as its dependencies when it is scheduled"},
         {"CompleteForWrite", "give the jobs this one needs as its dependencies when it is scheduled"},
         {"DependencyFor", "schedule jobs on the main thread"},
         {"TrackJob", "schedule jobs on the main thread"},
         {"EntityQuery::ScheduleParallel", "schedule jobs on the main thread, giving the jobs that must run first "
                                           "as their dependencies"},
         {"EntityQuery::ForEachChunk", "read the job's own chunk through its ChunkView, and walk queries on the main "
                                       "thread"},
         {"EntityQuery::CalculateEntityCount", "count on the main thread"},
         {"EntityQuery::Archetypes", "ask on the main thread, before the job is scheduled", Grows}}};
    // The match is on the exact text that the caller passed to RefusedInJob. A name that is not in
    // the table, such as CreateEntity or AddComponent, gets the advice to use a command buffer, so
    // a renamed member drops to that advice without any error.
    const auto found = std::ranges::find(Instead, std::string_view(member), &Refusal::Member);
    const char* instead = found != Instead.end() ? found->Instead : Structural;
    const char* why = found != Instead.end() ? found->Why : Refusal{}.Why;
    Detail::ReportRefusal(own ? "World::" + std::string(member) : std::string(member), why, instead);
    return true;
}

// A main-thread read clashes only with the type's writer, so jobs that read the same type keep
// running. False means the call was refused inside a job and the caller must not touch the data.
bool World::WaitForRead(TypeId type, const char* member) {
    if (RefusedInJob(member)) [[unlikely]] {
        return false;
    }
    JobsOf(type).Writer.Complete();
    return true;
}

// A write clashes with the readers as well as the writer, so it waits for both. The list of
// readers can be emptied afterwards because each of them has finished.
bool World::WaitForWrite(TypeId type, const char* member) {
    if (RefusedInJob(member)) [[unlikely]] {
        return false;
    }
    TypeJobs& jobs = JobsOf(type);
    jobs.Writer.Complete();
    for (const JobHandle& reader : jobs.Readers) {
        reader.Complete();
    }
    jobs.Readers.clear();
    return true;
}

// Throws unless the archetype is this world's. Otherwise the entity's record would sit in this
// world's table while its components filled another world's chunk.
void World::RefuseForeign(const Archetype& archetype, const char* operation) const {
    if (Owns(archetype)) [[likely]] {
        return;
    }
    if (&archetype == &RefusedArchetype()) {
        throw EntityException(std::string(operation) +
                              ": the archetype is what a refused CreateArchetype answered inside a job; make it on "
                              "the main thread and hand it to the job.");
    }
    throw EntityException(std::string(operation) + ": the archetype is not one of world \"" + m_Name +
                          "\"'s: it belongs to another world, or to one that has ended. Ask this world's "
                          "CreateArchetype for it.");
}

// A structural change moves entities between slots and may empty a chunk that the walk still has
// to visit. The test is on a count, not a flag, so with two nested walks the refusal holds until
// the outer one ends as well.
void World::RefuseDuringWalk(const char* operation) const {
    if (m_Walks > 0) {
        throw EntityException(std::string(operation) +
                              ": the entities are being walked (ForEachChunk); record the change in a command buffer "
                              "and play it back after the walk.");
    }
}

// Counts a walk for as long as the guard lives. The destructor takes it off again even when the
// walk's callback throws, without which the world would refuse structural changes from then on.
EntityQuery::WalkGuard::WalkGuard(World& world) noexcept : m_World(world) {
    ++m_World.m_Walks;
}

EntityQuery::WalkGuard::~WalkGuard() {
    --m_World.m_Walks;
}

// Each check that can refuse or throw stands before Allocate, so a rejected call leaves no
// half-made entity and uses up no index.
Entity World::CreateEntity(Archetype& archetype) {
    if (RefusedInJob("CreateEntity")) {
        return Entity::Null();
    }
    RefuseDuringWalk("CreateEntity");
    RefuseForeign(archetype, "CreateEntity");
    CompleteEveryJob();
    Chunk* chunk = nullptr;
    int32_t index = 0;
    const Entity e = Allocate(archetype, chunk, index);
    for (int32_t column = 0; column < int32_t(archetype.Types().size()); ++column) {
        ConstructSlot(*chunk, column, index);
        // Versions are kept per column of a chunk, not per entity, so one new entity makes its
        // whole chunk pass a change filter on any of these types.
        chunk->Versions[size_t(column)] = m_Version;
    }
    return e;
}

// Moves the chunk's last entity into the freed slot, so that chunks stay dense.
void World::RemoveFromChunk(Chunk& chunk, int32_t index) {
    Archetype& archetype = *chunk.Owner;
    // With Count 5 and index 1, the entity in slot 4 moves to slot 1 and its record then says 1.
    // With index 4 the freed slot is the last one, so nothing moves and only the count drops.
    const int32_t last = chunk.Count - 1;
    const int32_t columns = int32_t(archetype.Types().size());
    for (int32_t column = 0; column < columns; ++column) {
        DestroySlot(chunk, column, index);
        if (index != last) {
            const ComponentTypeInfo& info = archetype.Info(column);
            if (info.Size != 0) {
                // DestroySlot has just ended the object in the freed slot, so a new one is
                // constructed there rather than assigned. The object moved from is still alive in
                // the last slot and needs its own destruction.
                info.MoveConstruct(At(chunk, column, index), At(chunk, column, last));
                DestroySlot(chunk, column, last);
            }
            // The enabled bit follows the entity into its new slot, also for types of size 0,
            // which have nothing else to move.
            SetBit(chunk.Enabled[size_t(column)], index, (chunk.Enabled[size_t(column)] & Chunk::Bit(last)) != 0);
        }
        // Clears the slot that is given up, so that no bit is left set at or above the new Count.
        SetBit(chunk.Enabled[size_t(column)], last, false);
    }
    if (index != last) {
        const Entity moved = chunk.Entities[last];
        chunk.Entities[index] = moved;
        // Only the moved entity's record changes, not its index or version in the table, so
        // handles to it held elsewhere stay valid.
        m_Records[size_t(moved.Index)].Index = index;
    }
    --chunk.Count;
    // Comes last because the chunk may be given up here once it is empty; nothing in this method
    // may use it afterwards.
    archetype.ReleaseIfEmpty(chunk);
}

// Destroys the entity together with those in its LinkedEntityGroup. An entity that no longer
// exists is ignored without an error, which lets a recorded destruction play after the entity has
// gone.
void World::DestroyEntity(Entity e) {
    if (RefusedInJob("DestroyEntity")) {
        return;
    }
    RefuseDuringWalk("DestroyEntity");
    CompleteEveryJob();
    if (!Exists(e)) {
        return;
    }
    // The group is copied out first, because its buffer is a component of the entity and is
    // destroyed with it during the loop below.
    std::vector<Entity> group;
    if (const auto* linked =
            static_cast<Buffer<LinkedEntityGroup>*>(TryGetSlot(e, TypeIdOf<Buffer<LinkedEntityGroup>>()))) {
        for (const LinkedEntityGroup& entry : *linked) {
            group.push_back(entry.Value);
        }
    }
    if (std::find(group.begin(), group.end(), e) == group.end()) {
        group.insert(group.begin(), e);
    }
    for (const Entity member : group) {
        // Passes over members destroyed earlier and those listed twice: for a group of e, a, a the
        // second a finds a new version in its record and is skipped, so no index is freed twice.
        if (!Exists(member)) {
            continue;
        }
        Record& record = m_Records[size_t(member.Index)];
        RemoveFromChunk(*record.Chunk, record.Index);
        record.Chunk = nullptr;
        // The version changes as the entity dies, not when its index is used again, so old handles
        // fail from this moment on.
        record.Version = int32_t(Detail::NextUniqueVersion());
        m_FreeIndices.push_back(member.Index);
        --m_Live;
    }
}

// Works in two passes. The first makes each copy with its components, and the second redirects
// references between them, which must wait until all the copies exist.
Entity World::Instantiate(Entity prefab) {
    if (RefusedInJob("Instantiate")) {
        return Entity::Null();
    }
    RefuseDuringWalk("Instantiate");
    CompleteEveryJob();
    if (!Exists(prefab)) {
        throw EntityException("Instantiate: the entity does not exist.");
    }
    std::vector<Entity> sources;
    if (const auto* linked =
            static_cast<Buffer<LinkedEntityGroup>*>(TryGetSlot(prefab, TypeIdOf<Buffer<LinkedEntityGroup>>()))) {
        for (const LinkedEntityGroup& entry : *linked) {
            if (Exists(entry.Value)) {
                sources.push_back(entry.Value);
            }
        }
    }
    if (std::find(sources.begin(), sources.end(), prefab) == sources.end()) {
        sources.insert(sources.begin(), prefab);
    }
    std::vector<Entity> copies;
    copies.reserve(sources.size());
    const TypeId prefabTag = TypeIdOf<Prefab>();
    for (const Entity source : sources) {
        const Archetype& from = *m_Records[size_t(source.Index)].Chunk->Owner;
        std::vector<TypeId> types = from.Types();
        // The copies lose the Prefab tag, so ordinary queries, which pass over prefabs, find them.
        std::erase(types, prefabTag);
        Archetype& target = CreateArchetype(std::move(types));
        Chunk* chunk = nullptr;
        int32_t index = 0;
        const Entity copy = Allocate(target, chunk, index);
        // Looked up only now, since Allocate may have grown m_Records and moved its elements. A
        // record reference taken before that call could dangle.
        const Record& src = m_Records[size_t(source.Index)];
        for (int32_t column = 0; column < int32_t(target.Types().size()); ++column) {
            // Never negative: the target's types are the source's without Prefab, so each has a
            // column to copy from.
            const int32_t fromColumn = from.ColumnOf(target.Types()[size_t(column)]);
            const ComponentTypeInfo& info = target.Info(column);
            if (info.Size != 0) {
                info.CopyConstruct(At(*chunk, column, index), At(*src.Chunk, fromColumn, src.Index));
            }
            SetBit(chunk->Enabled[size_t(column)], index,
                   (src.Chunk->Enabled[size_t(fromColumn)] & Chunk::Bit(src.Index)) != 0);
            chunk->Versions[size_t(column)] = m_Version;
        }
        copies.push_back(copy);
    }
    // The two lists run side by side, sources[i] having been copied to copies[i]. That pairing is
    // what lets a reference from one member of the group to another lead to the other's copy.
    const EntityRemap remap(sources.data(), copies.data(), int32_t(sources.size()));
    for (const Entity copy : copies) {
        const Record& record = m_Records[size_t(copy.Index)];
        const Archetype& archetype = *record.Chunk->Owner;
        for (int32_t column = 0; column < int32_t(archetype.Types().size()); ++column) {
            if (const ComponentTypeInfo& info = archetype.Info(column); info.Remap) {
                info.Remap(At(*record.Chunk, column, record.Index), remap);
            }
        }
    }
    return copies.front();
}

// Moves the entity to another archetype under the same index and version, so handles stay valid.
// Components that both archetypes have are moved with their enabled bits, new ones are
// constructed, and dropped ones are destroyed along with the old slot.
void World::MoveToArchetype(Entity e, Archetype& target) {
    RefuseDuringWalk("AddComponent or RemoveComponent");
    CompleteEveryJob();
    Record& record = m_Records[size_t(e.Index)];
    Chunk& fromChunk = *record.Chunk;
    const int32_t fromIndex = record.Index;
    const Archetype& from = *fromChunk.Owner;
    // Allocate reuses the record, so take a new slot by hand.
    Chunk& chunk = target.ChunkWithRoom(m_Version);
    const int32_t index = chunk.Count++;
    chunk.Entities[index] = e;
    for (int32_t column = 0; column < int32_t(target.Types().size()); ++column) {
        const int32_t fromColumn = from.ColumnOf(target.Types()[size_t(column)]);
        const ComponentTypeInfo& info = target.Info(column);
        if (fromColumn < 0) {
            ConstructSlot(chunk, column, index);
        } else {
            if (info.Size != 0) {
                info.MoveConstruct(At(chunk, column, index), At(fromChunk, fromColumn, fromIndex));
            }
            SetBit(chunk.Enabled[size_t(column)], index,
                   (fromChunk.Enabled[size_t(fromColumn)] & Chunk::Bit(fromIndex)) != 0);
        }
        chunk.Versions[size_t(column)] = m_Version;
    }
    // This may change the record of the entity that fills the hole, but not that of e, which still
    // names the old slot. Both of its fields are therefore set by hand below.
    RemoveFromChunk(fromChunk, fromIndex);
    record.Chunk = &chunk;
    record.Index = index;
}

void World::AddComponentType(Entity e, TypeId type) {
    if (RefusedInJob("AddComponent")) {
        return;
    }
    const Record* record = Find(e);
    if (!record) {
        throw EntityException("AddComponent: the entity does not exist.");
    }
    // An entity that has the type already keeps its value. The early return also means that
    // MoveToArchetype is not asked to move an entity into the archetype it is in.
    if (record->Chunk->Owner->Has(type)) {
        return;
    }
    std::vector<TypeId> types = record->Chunk->Owner->Types();
    // The type can go at the end, because CreateArchetype sorts the list before it compares.
    types.push_back(type);
    MoveToArchetype(e, CreateArchetype(std::move(types)));
}

void World::RemoveComponentType(Entity e, TypeId type) {
    if (RefusedInJob("RemoveComponent")) {
        return;
    }
    // A missing entity is passed over here, as is a missing component, whereas AddComponentType
    // throws when the entity does not exist.
    const Record* record = Find(e);
    if (!record || !record->Chunk->Owner->Has(type)) {
        return;
    }
    std::vector<TypeId> types = record->Chunk->Owner->Types();
    std::erase(types, type);
    MoveToArchetype(e, CreateArchetype(std::move(types)));
}

// Null stands for three cases: no such entity, no such component, or a type of size 0 with nothing
// to point at. It neither waits for jobs nor marks the column as written, so callers see to that
// themselves.
void* World::TryGetSlot(Entity e, TypeId type) const noexcept {
    const Record* record = Find(e);
    if (!record) {
        return nullptr;
    }
    const int32_t column = record->Chunk->Owner->ColumnOf(type);
    if (column < 0 || record->Chunk->Owner->Info(column).Size == 0) {
        return nullptr;
    }
    return At(*record->Chunk, column, record->Index);
}

// Throws where TryGetSlot answers null. The record it returns points into m_Records and holds only
// until the table grows, so it must be used before another entity is created.
World::Column World::RequireColumn(Entity e, TypeId type) const {
    const Record* record = Find(e);
    if (!record) {
        throw EntityException("The entity does not exist.");
    }
    const int32_t column = record->Chunk->Owner->ColumnOf(type);
    if (column < 0) {
        throw EntityException(std::string("The entity has no ") + std::string(TypeInfoOf(type).Name) + ".");
    }
    return {record, column};
}

void* World::Slot(Entity e, TypeId type, bool write) {
    const auto [record, column] = RequireColumn(e, type);
    // The column is marked as soon as write access is asked for, whether or not a value is changed
    // through the pointer, because the world does not see what the caller does with it.
    if (write) {
        record->Chunk->Versions[size_t(column)] = m_Version;
    }
    return At(*record->Chunk, column, record->Index);
}

// Enabled bits are treated like the component's data: a pending job that writes the type may
// switch them, so its writer is waited for. Inside a job the refused call answers false, which
// says nothing about the entity.
bool World::IsEnabled(Entity e, TypeId type) {
    if (!WaitForRead(type, "IsComponentEnabled")) [[unlikely]] {
        return false;
    }
    const auto [record, column] = RequireColumn(e, type);
    return (record->Chunk->Enabled[size_t(column)] & Chunk::Bit(record->Index)) != 0;
}

// Switching a component counts as a write. It waits for jobs that read the type, since they may
// look at its enabled bits, and marks the column so that change filters notice.
void World::SetEnabled(Entity e, TypeId type, bool enabled) {
    if (!WaitForWrite(type, "SetComponentEnabled")) [[unlikely]] {
        return;
    }
    const auto [record, column] = RequireColumn(e, type);
    SetBit(record->Chunk->Enabled[size_t(column)], record->Index, enabled);
    record->Chunk->Versions[size_t(column)] = m_Version;
}

// Callers with an equal description share one query. A query that has been given a change filter
// is left out of the search, because its filter would narrow the results of a caller who asked for
// none.
EntityQuery& World::GetQuery(const QueryBuilder& desc) {
    if (RefusedInJob("GetQuery")) [[unlikely]] {
        return RefusedQuery();
    }
    for (const auto& query : m_Queries) {
        const QueryBuilder& other = query->m_Desc;
        if (other.m_All == desc.m_All && other.m_Enabled == desc.m_Enabled && other.m_Written == desc.m_Written &&
            other.m_None == desc.m_None && other.m_IncludePrefab == desc.m_IncludePrefab &&
            other.m_FilterWriteGroup == desc.m_FilterWriteGroup && query->m_ChangeFilter.empty()) {
            return *query;
        }
    }
    m_Queries.push_back(std::make_unique<EntityQuery>(*this, desc));
    return *m_Queries.back();
}

// Grows the table to reach the type: asking for type 12 with 8 entries makes 13. The growth may
// move the entries, so a reference returned earlier must not be kept across a call for another
// type.
World::TypeJobs& World::JobsOf(TypeId type) {
    if (size_t(type) >= m_TypeJobs.size()) {
        m_TypeJobs.resize(size_t(type) + 1);
    }
    return m_TypeJobs[size_t(type)];
}

bool EntityQuery::RefusedInJob(const char* member) noexcept {
    return World::RefusedInJob(member);
}

// The refusal stands here and not in CompleteEveryJob, which the destructor and the members that
// have made the check already call directly.
void World::CompleteAllJobs() {
    if (!RefusedInJob("CompleteAllJobs")) {
        CompleteEveryJob();
    }
}

void World::CompleteEveryJob() {
    for (TypeJobs& jobs : m_TypeJobs) {
        jobs.Writer.Complete();
        jobs.Writer = {};
        for (const JobHandle& reader : jobs.Readers) {
            reader.Complete();
        }
        jobs.Readers.clear();
    }
    // A system may store a job in Dependency that is tracked under no component type, so waiting
    // by type alone could miss it.
    for (const SystemEntry& entry : m_Systems) {
        entry.System->Dependency.Complete();
    }
}

void World::CompleteForRead(TypeId type) {
    static_cast<void>(WaitForRead(type, "CompleteForRead"));
}

void World::CompleteForWrite(TypeId type) {
    static_cast<void>(WaitForWrite(type, "CompleteForWrite"));
}

// Gathers what a new job must wait for: the writer of each type it reads, and the writer and
// readers of each type it writes. Two jobs that only read a type therefore run side by side. Once
// scheduled, the job must be given to TrackJob, or later jobs will not wait for it.
JobHandle World::DependencyFor(const JobAccess& access) {
    JobHandle result;
    if (RefusedInJob("DependencyFor")) [[unlikely]] {
        return result;
    }
    for (const TypeId type : access.Reads()) {
        result = JobHandle::Combine(result, JobsOf(type).Writer);
    }
    for (const TypeId type : access.Writes()) {
        TypeJobs& jobs = JobsOf(type);
        result = JobHandle::Combine(result, jobs.Writer);
        for (const JobHandle& reader : jobs.Readers) {
            result = JobHandle::Combine(result, reader);
        }
    }
    return result;
}

void World::TrackJob(const JobAccess& access, JobHandle job) {
    if (RefusedInJob("TrackJob")) [[unlikely]] {
        return;
    }
    for (const TypeId type : access.Writes()) {
        TypeJobs& jobs = JobsOf(type);
        // The new writer replaces the old writer and the readers. Nothing is lost when the job was
        // scheduled on DependencyFor of the same access, since waiting for it then waits for them
        // too.
        jobs.Writer = job;
        jobs.Readers.clear();
    }
    for (const TypeId type : access.Reads()) {
        const auto writes = access.Writes();
        // A type that is both read and written is tracked by its writer alone. Listing the same
        // job as a reader too would only make later writers wait for it twice.
        if (std::find(writes.begin(), writes.end(), type) != writes.end()) {
            continue;
        }
        std::vector<JobHandle>& readers = JobsOf(type).Readers;
        // Finished readers are dropped on each addition. A type that is read in each frame but
        // seldom written would otherwise gather handles without end, as only writes and full waits
        // clear the list.
        std::erase_if(readers, [](const JobHandle& reader) { return reader.IsCompleted(); });
        readers.push_back(job);
    }
}

void World::AddSystem(std::unique_ptr<SystemBase> system, const std::type_info& type) {
    // An OnDestroy run as the world ends would make a system that never runs and is never ended; an exception would
    // leave the world's destructor.
    const bool ending = m_Ending && Detail::t_Running.Job == 0;
    if (ending) [[unlikely]] {
        Log::Write(LogType::Error, fmt::format("World::CreateSystem of {} is refused: world \"{}\" is ending, and its "
                                               "systems with it. The system is never created or run.",
                                               Base::Demangle(type.name()), m_Name));
    }
    if (ending || RefusedInJob("CreateSystem")) [[unlikely]] {
        // Kept, so that the reference the caller gets stays valid, but never created or run.
        system->m_World = this;
        // Jobs on several threads can be refused at the same time, and each adds to this list.
        const std::lock_guard lock(m_RefusedSystemsMutex);
        m_RefusedSystems.push_back(std::move(system));
        return;
    }
    if (FindSystem(type)) {
        throw EntityException("CreateSystem: world \"" + m_Name + "\" has a system of type " +
                              Base::Demangle(type.name()) +
                              " already. A world holds one system of each type, which GetSystem finds and "
                              "UpdateAfter orders after; use that one.");
    }
    system->m_World = this;
    // The list holds systems by pointer, so this reference survives when OnCreate creates further
    // systems and the list grows.
    SystemBase& added = *system;
    m_Systems.push_back({std::move(system), &type});
    m_SystemsSorted = false;
    added.m_Creating = true;
    try {
        added.OnCreate();
    } catch (...) {
        // A system that could not be created is not kept: nothing runs or ends it half-made. A job its OnCreate
        // scheduled may walk its queries or read the system itself, so it is done first, as DestroySystem does.
        added.m_Creating = false;
        CompleteEveryJob();
        FreeQueriesOf(added);
        std::erase_if(m_Systems, [&](const SystemEntry& entry) { return entry.System.get() == &added; });
        throw;
    }
    added.m_Creating = false;
}

void World::DestroySystem(SystemBase& system) {
    if (RefusedInJob("DestroySystem")) [[unlikely]] {
        return;
    }
    // World::Update goes through the list by index up to a count taken at its start, so removing
    // an entry would shift the rest and run past the end.
    if (m_Updating) {
        throw EntityException("DestroySystem: the world is updating its systems.");
    }
    if (m_Walks > 0) {
        // The walk may be over one of the system's queries, which ending it frees.
        throw EntityException("DestroySystem: the entities are being walked (ForEachChunk), perhaps through one of the "
                              "system's queries; destroy it once the walk is over.");
    }
    const auto isThis = [&](const SystemEntry& entry) { return entry.System.get() == &system; };
    if (std::ranges::none_of(m_Systems, isThis)) {
        throw EntityException("DestroySystem: the system is not in this world.");
    }
    if (system.m_Creating) {
        throw EntityException("DestroySystem: the system's OnCreate is running, and CreateSystem would answer it "
                              "freed. Destroy it once CreateSystem has returned, or throw from OnCreate to refuse "
                              "its creation.");
    }
    // Asked again from its own OnDestroy, or from another's as the world ends: it is being ended already.
    if (system.m_Ending) {
        return;
    }
    CompleteEveryJob();
    // Set before OnDestroy is called, so that an update or a second destruction of this system
    // asked for from within it is recognised and not carried out.
    system.m_Ending = true;
    // It may destroy other systems (helpers it owns), which moves this one in the list.
    system.OnDestroy();
    // A job its OnDestroy scheduled may walk the queries that go with it.
    CompleteEveryJob();
    FreeQueriesOf(system);
    std::erase_if(m_Systems, isThis);
}

// Other systems may require a query that belongs to the one being ended. Each such pointer is
// redirected to a query of the world with the same description before the queries are freed, as it
// would dangle otherwise. The system must still exist here, since its own list tells which queries
// to free.
void World::FreeQueriesOf(const SystemBase& system) {
    const auto isItsOwn = [&](const EntityQuery* query) {
        return std::ranges::find(system.m_Queries, query) != system.m_Queries.end();
    };
    for (const SystemEntry& entry : m_Systems) {
        if (entry.System.get() == &system) {
            continue;
        }
        // Whether a query has an entity does not rest on its change filter, so the world's equal query answers alike.
        for (EntityQuery*& required : entry.System->m_Required) {
            if (isItsOwn(required)) {
                required = &GetQuery(required->m_Desc);
            }
        }
    }
    std::erase_if(m_SystemQueries, [&](const std::unique_ptr<EntityQuery>& query) { return isItsOwn(query.get()); });
}

SystemBase* World::FindSystem(const std::type_info& type) const noexcept {
    for (const SystemEntry& entry : m_Systems) {
        // Compares the type_info objects and not their addresses, since C++ does not promise a
        // single object for each type.
        if (*entry.Type == type) {
            return entry.System.get();
        }
    }
    return nullptr;
}

// Creation order, except that a system comes after those it names in UpdateAfter and before those in UpdateBefore.
// A cycle keeps creation order for the systems in it.
void World::SortSystems() {
    const size_t count = m_Systems.size();
    auto indexOf = [&](const std::type_info* type) -> size_t {
        for (size_t i = 0; i < count; ++i) {
            if (*m_Systems[i].Type == *type) {
                return i;
            }
        }
        return count;
    };
    // For each system, the positions of those that must run ahead of it. UpdateAfter adds to the
    // system's own list and UpdateBefore to that of the system it names. Types absent from the
    // world and a system that names itself are left out.
    std::vector<std::vector<size_t>> before(count);
    for (size_t i = 0; i < count; ++i) {
        for (const std::type_info* after : m_Systems[i].System->After()) {
            if (const size_t j = indexOf(after); j < count && j != i) {
                before[i].push_back(j);
            }
        }
        for (const std::type_info* later : m_Systems[i].System->Before()) {
            if (const size_t j = indexOf(later); j < count && j != i) {
                before[j].push_back(i);
            }
        }
    }
    std::vector<int> state(count, 0);
    std::vector<size_t> order;
    // A system is appended only after those it must follow: for A, B and C in creation order,
    // where A names C in UpdateAfter, the visit of A reaches C first and the order becomes C, A,
    // B. State 1 marks a visit under way and 2 a finished one; stopping at either keeps a cycle
    // from recursing for ever.
    std::function<void(size_t)> visit = [&](size_t i) {
        if (state[i] != 0) {
            return;
        }
        state[i] = 1;
        for (const size_t j : before[i]) {
            visit(j);
        }
        state[i] = 2;
        order.push_back(i);
    };
    for (size_t i = 0; i < count; ++i) {
        visit(i);
    }
    std::vector<SystemEntry> sorted;
    sorted.reserve(count);
    for (const size_t i : order) {
        // Each position occurs exactly once in the order, so no entry is moved from twice and none
        // is lost.
        sorted.push_back(std::move(m_Systems[i]));
    }
    m_Systems = std::move(sorted);
    m_SystemsSorted = true;
}

// The pointers are a snapshot and own nothing: destroying a system leaves its pointer in a list
// returned earlier dangling.
std::vector<SystemBase*> World::Systems() {
    if (RefusedInJob("Systems")) [[unlikely]] {
        return {};
    }
    // During an update the running order stays as it is, and systems created meanwhile follow it.
    if (!m_SystemsSorted && !m_Updating) {
        SortSystems();
    }
    std::vector<SystemBase*> systems;
    for (const SystemEntry& entry : m_Systems) {
        systems.push_back(entry.System.get());
    }
    return systems;
}

void World::Update(float deltaTime) {
    if (RefusedInJob("Update")) [[unlikely]] {
        return;
    }
    if (m_Updating) {
        // Each system would update the world again, for ever.
        throw EntityException("World::Update: the world is updating its systems; a system must not update its own "
                              "world. Update it once per frame from the main loop.");
    }
    if (!m_SystemsSorted) {
        SortSystems();
    }
    // A time step that is no finite number would carry into every position and clip time that systems advance by it,
    // and into the world's clock, for good: time stands for that update instead.
    if (!std::isfinite(deltaTime)) [[unlikely]] {
        // The exchange returns the old value, so a world logs this once, though each bad step is
        // still replaced.
        if (!std::exchange(m_ToldTimeStep, true)) {
            Log::Write(LogType::Error, fmt::format("World::Update of world \"{}\" was given a time step of {} s, "
                                                   "which is no time: its systems update with a step of 0 instead.",
                                                   m_Name, deltaTime));
        }
        deltaTime = 0;
    }
    m_Time.DeltaTime = deltaTime;
    m_Time.ElapsedTime += deltaTime;
    // A system may create others while it runs; those run from the next update on.
    m_Updating = true;
    // The destructor clears the flag also when a system throws. Left set, it would make each later
    // update of this world throw as nested.
    const struct Done {
        bool& updating;
        ~Done() { updating = false; }
    } done{m_Updating};
    const size_t count = m_Systems.size();
    for (size_t i = 0; i < count; ++i) {
        // Fetched by index each time, because a system that creates another may make the list move
        // its entries. The count was fixed before the loop, so those added at the end are not
        // reached in this update.
        SystemBase& system = *m_Systems[i].System;
        // An update asked for from a system's OnCreate or OnDestroy passes over that system: it is not made yet, or
        // is being taken apart.
        if (!system.m_Creating && !system.m_Ending && system.ShouldRun()) {
            system.Update();
        }
    }
}

// Queries.

void QueryBuilder::AddAll(TypeId id, bool write, bool enabled) {
    // Naming a type twice keeps one entry, yet a later call can still add to what is asked of it:
    // a type first added for reading and then for writing stays once in m_All and enters
    // m_Written. What goes into the other two lists is in m_All as well.
    if (std::find(m_All.begin(), m_All.end(), id) == m_All.end()) {
        m_All.push_back(id);
    }
    if (enabled && std::find(m_Enabled.begin(), m_Enabled.end(), id) == m_Enabled.end()) {
        m_Enabled.push_back(id);
    }
    if (write && std::find(m_Written.begin(), m_Written.end(), id) == m_Written.end()) {
        m_Written.push_back(id);
    }
}

EntityQuery::EntityQuery(World& world, QueryBuilder desc)
    : m_World(&world), m_Alive(world.AliveToken()), m_Desc(std::move(desc)) {}

EntityQuery::~EntityQuery() {
    // The job reads the query's chunks, access and filter; once the world has ended it is long done.
    m_LastJob.Complete();
}

// The stored pointer says nothing about whether the world still exists, so the token is tested
// before the pointer is followed.
World& EntityQuery::GetWorld() const {
    if (m_Alive.expired()) [[unlikely]] {
        throw EntityException("EntityQuery::GetWorld: the query's world has ended.");
    }
    return *m_World;
}

// Always answers true. The member is noted before the message is written, so each query reports a
// member once, and exceptions are swallowed because none may leave a noexcept function.
bool EntityQuery::RefuseEnded(const char* member) noexcept {
    if (std::ranges::find(m_ToldEnded, member) == m_ToldEnded.end()) {
        try {
            m_ToldEnded.push_back(member);
            Log::Write(LogType::Error, fmt::format("{}: the query's world has ended, so it matches nothing. Make the "
                                                   "query again from the world that took its place.",
                                                   member));
        } catch (...) {
            // Out of memory: the refusal stands untold.
        }
    }
    return true;
}

// Decides by the archetype's types alone, so the answer is the same for all its entities and never
// changes. Enabled bits and change filters belong to entities and chunks and are applied later.
bool EntityQuery::Matches(const Archetype& archetype) const {
    if (archetype.IsPrefab() && !m_Desc.m_IncludePrefab) {
        return false;
    }
    const bool matches =
        std::all_of(m_Desc.m_All.begin(), m_Desc.m_All.end(), [&](TypeId t) { return archetype.Has(t); }) &&
        std::none_of(m_Desc.m_None.begin(), m_Desc.m_None.end(), [&](TypeId t) { return archetype.Has(t); });
    if (!matches || !m_Desc.m_FilterWriteGroup) {
        return matches;
    }
    const auto named = [&](TypeId t) {
        return std::find(m_Desc.m_All.begin(), m_Desc.m_All.end(), t) != m_Desc.m_All.end();
    };
    const auto written = [&](TypeId t) {
        return std::find(m_Desc.m_Written.begin(), m_Desc.m_Written.end(), t) != m_Desc.m_Written.end();
    };
    // Applies the write group filter: the archetype is passed over if it has a type that the query
    // does not name and that belongs to the write group of a type the query writes. If type 7 is
    // in the write group of type 3, a query that writes 3 without naming 7 leaves entities with
    // both to one that names 7.
    return std::none_of(archetype.Types().begin(), archetype.Types().end(), [&](TypeId type) {
        const auto& groups = TypeInfoOf(type).WriteGroupOf;
        return !named(type) && std::any_of(groups.begin(), groups.end(), written);
    });
}

// Tests only archetypes added since the last call: with 10 seen and 12 present, just numbers 10
// and 11. This works only as long as the world appends archetypes and neither removes nor reorders
// them.
const std::vector<Archetype*>& EntityQuery::Archetypes() {
    if (RefusedInJob("EntityQuery::Archetypes") || Ended("EntityQuery::Archetypes")) [[unlikely]] {
        // A reference is returned, so the empty answer has to outlive the call.
        static const std::vector<Archetype*> s_None;
        return s_None;
    }
    const auto& all = m_World->Archetypes();
    for (; m_SeenArchetypes < all.size(); ++m_SeenArchetypes) {
        Archetype& archetype = *all[m_SeenArchetypes];
        if (Matches(archetype)) {
            m_Archetypes.push_back(&archetype);
        }
    }
    return m_Archetypes;
}

// Fills one list that is reused to save allocations, so the next call on this query overwrites the
// result of the last.
std::vector<Chunk*>& EntityQuery::MatchingChunks() {
    m_Chunks.clear();
    for (Archetype* archetype : Archetypes()) {
        for (const auto& chunk : archetype->Chunks()) {
            m_Chunks.push_back(chunk.get());
        }
    }
    return m_Chunks;
}

// Every matching chunk: a job that is still pending may yet write or enable what the filters look at, so the job
// applies them when it runs.
std::vector<Chunk*>& EntityQuery::CollectChunks() {
    // The query's last job may still be reading m_Scheduled, which the next line overwrites.
    m_LastJob.Complete();
    // Kept apart from m_Chunks, which a count on the main thread may refill while the job still
    // reads its own list.
    m_Scheduled = MatchingChunks();
    return m_Scheduled;
}

bool EntityQuery::PassesChangeFilter(const Chunk& chunk, uint32_t lastVersion,
                                     std::span<const TypeId> filter) noexcept {
    if (filter.empty()) {
        return true;
    }
    for (const TypeId type : filter) {
        const int32_t column = chunk.Owner->ColumnOf(type);
        // The signed difference stays right when the 32-bit version wraps: a column at 2 against a
        // last version of 4294967294 gives 4, which is newer. Equal versions give 0 and do not
        // pass. One changed type is enough, and a type that the chunk lacks is skipped.
        if (column >= 0 && int32_t(chunk.Versions[size_t(column)] - lastVersion) > 0) {
            return true;
        }
    }
    return false;
}

// Treats a chunk in the list as proof of an entity, which rests on RemoveFromChunk giving up
// chunks as they empty. Neither enabled bits nor versions are read, so there is no need to wait
// for jobs.
bool EntityQuery::IsEmptyIgnoreFilter() {
    if (Ended("EntityQuery::IsEmptyIgnoreFilter")) [[unlikely]] {
        return true;
    }
    for (Archetype* archetype : Archetypes()) {
        if (!archetype->Chunks().empty()) {
            return false;
        }
    }
    return true;
}

bool EntityQuery::IsEmpty() {
    if (Ended("EntityQuery::IsEmpty")) [[unlikely]] {
        return true;
    }
    return CalculateEntityCount() == 0;
}

int32_t EntityQuery::CalculateEntityCount() {
    if (RefusedInJob("EntityQuery::CalculateEntityCount") || Ended("EntityQuery::CalculateEntityCount")) [[unlikely]] {
        return 0;
    }
    // Pending jobs may still switch enabled bits or mark columns as written, and both decide the
    // count below.
    CompleteDependency();
    int32_t count = 0;
    for (Chunk* chunk : MatchingChunks()) {
        if (PassesChangeFilter(*chunk, m_LastVersion, m_ChangeFilter)) {
            // The mask has one bit for each entity that counts, so a chunk with mask 1011 adds 3.
            count += std::popcount(EnabledMask(*chunk));
        }
    }
    return count;
}

// Copies the handles out, so a caller can create or destroy entities while going through the
// result, which is refused during the walk itself.
std::vector<Entity> EntityQuery::ToEntityArray() {
    std::vector<Entity> entities;
    if (Ended("EntityQuery::ToEntityArray")) [[unlikely]] {
        return entities;
    }
    ForEachChunk([&](const ChunkView& view) {
        view.ForEach([&](int32_t i) { entities.push_back(view.Entities()[size_t(i)]); });
    });
    return entities;
}

// Adds the query's own types to what the caller declared. A type that the query writes is entered
// as a write only, which is enough for DependencyFor to wait for both its writer and its readers.
JobAccess EntityQuery::Access(const JobAccess& extra) const {
    JobAccess access = extra;
    for (const TypeId type : m_Desc.m_All) {
        if (std::find(m_Desc.m_Written.begin(), m_Desc.m_Written.end(), type) != m_Desc.m_Written.end()) {
            access.AddWrite(type);
        } else {
            access.AddRead(type);
        }
    }
    return access;
}

// Waits only for what clashes with the query: for types it merely reads, other reading jobs may go
// on.
void EntityQuery::CompleteDependency() {
    if (Ended("EntityQuery::CompleteDependency")) [[unlikely]] {
        return;
    }
    for (const TypeId type : m_Desc.m_All) {
        if (std::find(m_Desc.m_Written.begin(), m_Desc.m_Written.end(), type) != m_Desc.m_Written.end()) {
            m_World->CompleteForWrite(type);
        } else {
            m_World->CompleteForRead(type);
        }
    }
}

// Joins the caller's dependency with the jobs that the world tracks for these types, so leaving
// one out of dependsOn does not let two clashing jobs run together if both were tracked.
JobHandle EntityQuery::InputDependency(const JobAccess& access, JobHandle dependsOn) {
    return JobHandle::Combine(dependsOn, m_World->DependencyFor(access));
}

void EntityQuery::Track(const JobAccess& access, JobHandle job) {
    m_World->TrackJob(access, job);
}

uint32_t EntityQuery::WriteVersion() const noexcept {
    return m_World->GlobalVersion();
}

// Systems.

bool SystemBase::ShouldRun() {
    if (!m_Enabled) {
        return false;
    }
    // Without required queries there is none to be empty, so an enabled system runs in each
    // update.
    return std::none_of(m_Required.begin(), m_Required.end(),
                        [](EntityQuery* query) { return query->IsEmptyIgnoreFilter(); });
}

void SystemBase::Update() {
    if (World::RefusedInJob("SystemBase::Update")) [[unlikely]] {
        return;
    }
    // From its own OnUpdate it would update itself again, for ever; from its OnCreate or OnDestroy it would run
    // before it is made or while it is taken apart, as World::Update never lets it.
    if (m_Updating || m_Creating || m_Ending) {
        throw EntityException(fmt::format("SystemBase::Update: the system {}; update its world from the main loop "
                                          "instead.",
                                          m_Updating   ? "is updating already (this is its own OnUpdate)"
                                          : m_Creating ? "is being made (its OnCreate is running)"
                                                       : "is being destroyed (its OnDestroy has begun)"));
    }
    m_Updating = true;
    const struct Done {
        bool& updating;
        ~Done() { updating = false; }
    } done{m_Updating};
    // Raised first, so that this update's writes are newer than what earlier systems recorded.
    // From version 10, OnUpdate writes at 11, 11 is recorded, and the version ends at 12. Next
    // time the system's own writes give 11 - 11 = 0 and do not count as changes, while writes made
    // at 12 or later do.
    ++m_World->m_Version;
    OnUpdate();
    m_LastVersion = m_World->m_Version;
    // Only the queries made through this system's own GetQuery follow its updates; one it took
    // from the world directly is not in this list.
    for (EntityQuery* query : m_Queries) {
        query->SetLastVersion(m_LastVersion);
    }
    // Writes made after this, by code outside systems, carry a newer version than the one just recorded.
    ++m_World->m_Version;
}

void SystemBase::Order(std::vector<const std::type_info*>& list, const std::type_info& type, const char* member) {
    if (World::RefusedInJob(member)) [[unlikely]] {
        return;
    }
    if (std::ranges::any_of(list, [&](const std::type_info* named) { return *named == type; })) {
        return;
    }
    // Keeping the address is fine, since the object that typeid refers to lives until the program
    // ends.
    list.push_back(&type);
    // The world sorts its systems again before its next update; the one running keeps its order.
    if (m_World) {
        // Skipped while m_World is still null, as in the system's constructor; AddSystem sets the
        // pointer later and marks the order as stale itself.
        m_World->m_SystemsSorted = false;
    }
}

void SystemBase::RequireForUpdate(EntityQuery& query) {
    if (World::RefusedInJob("SystemBase::RequireForUpdate")) [[unlikely]] {
        return;
    }
    // For a query whose world has ended, GetWorld throws its own exception, so the comparison is
    // made only with a world that still exists.
    if (&query.GetWorld() != m_World) {
        throw EntityException("RequireForUpdate: the query is one of world \"" + query.GetWorld().Name() +
                              "\", not of the system's world \"" + m_World->Name() + "\".");
    }
    m_Required.push_back(&query);
}

// The world owns the query, and the system keeps a plain pointer to it. Update uses that pointer
// to pass on the last version, and FreeQueriesOf uses it to find what to free when the system
// ends.
EntityQuery& SystemBase::GetQuery(const QueryBuilder& desc) {
    if (World::RefusedInJob("SystemBase::GetQuery")) [[unlikely]] {
        return m_World->RefusedQuery();
    }
    // A system's queries carry its own change-filter version, so each gets a query of its own, which the world never
    // hands to anyone else.
    m_World->m_SystemQueries.push_back(std::make_unique<EntityQuery>(*m_World, desc));
    EntityQuery& query = *m_World->m_SystemQueries.back();
    m_Queries.push_back(&query);
    return query;
}

// Command buffers.

namespace {
// Guards what jobs record into command buffers. The main thread records without it.
std::mutex s_JobRecording;
} // namespace

// Files a command in the list of whoever records it. The caller passes a function that makes the
// command, because a creation must carry its placeholder's number, which is drawn only in here.
template <class MakeCommand>
Entity CommandBuffer::Insert(MakeCommand makeCommand, bool creates) {
    const JobScheduler::RunningItem item = JobScheduler::CurrentItem();
    std::unique_lock lock(s_JobRecording, std::defer_lock);
    if (item.Job != 0) [[unlikely]] {
        lock.lock();
    }
    // The main thread may record while the job's items do: the placeholders' numbers are shared by both.
    const int32_t index = creates ? m_Created.fetch_add(1, std::memory_order_relaxed) : -1;
    // Commands from jobs are kept apart by job and item, so that playback can order them by those
    // numbers and not by which thread happened to record first.
    std::vector<Command>* commands = &m_Commands;
    if (item.Job != 0) [[unlikely]] {
        // An item's commands are usually the last ones recorded, or close to them.
        const auto own = std::find_if(m_FromJobs.rbegin(), m_FromJobs.rend(), [&](const ItemCommands& recorded) {
            return recorded.Item.Job == item.Job && recorded.Item.Item == item.Item;
        });
        commands =
            own != m_FromJobs.rend() ? &own->Commands : &m_FromJobs.emplace_back(ItemCommands{item, {}}).Commands;
    }
    commands->push_back(makeCommand(index));
    m_Recorded.fetch_add(1, std::memory_order_relaxed);
    // Placeholders count down from -2, so creation 0 has index -2 and creation 3 has -5, and they
    // never meet real indices, which start at 0. The stamp in place of a version ties them to the
    // current round of recording.
    return creates ? Entity{-2 - index, int32_t(m_Stamp.load(std::memory_order_relaxed))} : Entity::Null();
}

void CommandBuffer::Record(Command command) {
    Insert([&](int32_t) { return std::move(command); }, false);
}

// Wraps the creation so that, when played, the entity it makes is entered under the number its
// placeholder carries. Commands that name the placeholder can then be resolved to it.
Entity CommandBuffer::RecordCreation(std::function<Entity(World&, Resolve)> make) {
    return Insert(
        [&](int32_t index) -> Command {
            return [index, make = std::move(make)](World& world, Resolve resolve) {
                const Entity made = make(world, resolve);
                // One that names a placeholder not made yet made nothing, and is played again.
                if (!resolve.Unready) {
                    resolve.Made(index, made);
                }
            };
        },
        true);
}

Entity CommandBuffer::CreateEntity(Archetype& archetype) {
    Archetype* target = &archetype;
    return RecordCreation([target](World& world, Resolve resolve) {
        if (!world.Owns(*target)) {
            // Counted and not thrown, so that one bad creation does not stop the commands after
            // it; Playback reports the total at its end.
            ++resolve.ForeignArchetypes;
            return Entity::Null();
        }
        return world.CreateEntity(*target);
    });
}

// The prefab may itself be a placeholder, so it is resolved only at playback. If it does not exist
// by then, the result is a null entity and not the exception that World::Instantiate would throw.
Entity CommandBuffer::Instantiate(Entity prefab) {
    return RecordCreation([prefab](World& world, Resolve resolve) {
        const Entity source = resolve(prefab);
        return world.Exists(source) ? world.Instantiate(source) : Entity::Null();
    });
}

void CommandBuffer::DestroyEntity(Entity e) {
    Record([e](World& world, Resolve resolve) { world.DestroyEntity(resolve(e)); });
}

bool CommandBuffer::IsEmpty() const {
    // Counted apart from the lists: the main thread records into its list without a lock while jobs may ask.
    return m_Recorded.load(std::memory_order_relaxed) == 0;
}

// Plays the main thread's commands first and then those of the jobs. The buffer is empty and ready
// for new recordings before the first command runs.
void CommandBuffer::Playback(World& world) {
    if (World::RefusedInJob("CommandBuffer::Playback")) {
        return;
    }
    world.RefuseDuringWalk("CommandBuffer::Playback");
    // The world's jobs may be recording into this buffer still; every command would wait for them anyway.
    world.CompleteEveryJob();
    // Taken out before anything plays, so an exception from a command leaves none behind to be
    // played a second time.
    std::vector<Command> commands = std::move(m_Commands);
    m_Commands.clear();
    std::vector<ItemCommands> fromJobs;
    Placeholders placeholders;
    {
        const std::lock_guard lock(s_JobRecording);
        fromJobs = std::move(m_FromJobs);
        m_FromJobs.clear();
        m_Created.store(0, std::memory_order_relaxed);
        m_Recorded.store(0, std::memory_order_relaxed);
        // This playback keeps the old stamp while the buffer gets a new one, so a placeholder kept
        // past this point no longer matches and is not taken for one of a later round.
        placeholders.Stamp = m_Stamp.exchange(Detail::NextUniqueVersion(), std::memory_order_relaxed);
    }
    // Sorted by job and then by item, so (2, 0) comes before (2, 5) and that before (3, 0). The
    // result is then the same however the items were spread over threads.
    std::ranges::sort(fromJobs, {}, [](const ItemCommands& item) { return std::pair(item.Item.Job, item.Item.Item); });
    // A command that names a placeholder whose creation comes later in playback (one the main thread recorded on an
    // entity a job makes) waits. It is tried again after each job item that made entities, so that it comes after
    // what that item recorded (the main thread could name the entity only once the job had run) and before what later
    // jobs recorded; the rest are tried again at the end, until a pass plays none of those that wait.
    std::vector<Command*> waiting;
    // The flag is cleared before each command and read after it, so it speaks for that command
    // alone. The waiting list points into the command lists, which must not change until playback
    // ends.
    const auto play = [&](Command& command, std::vector<Command*>& waitList) {
        placeholders.Unready = false;
        command(world, placeholders);
        if (placeholders.Unready) {
            waitList.push_back(&command);
        }
    };
    const auto playWaiting = [&] {
        // Collected in a list of its own, since the loop is going through the waiting list while
        // commands are put back.
        std::vector<Command*> still;
        for (Command* command : waiting) {
            play(*command, still);
        }
        waiting = std::move(still);
    };
    for (Command& command : commands) {
        play(command, waiting);
    }
    for (ItemCommands& item : fromJobs) {
        // Only a newly made entity can help a waiting command, so items that made none do not
        // cause another try.
        const size_t made = placeholders.MadeCount;
        for (Command& command : item.Commands) {
            play(command, waiting);
        }
        if (!waiting.empty() && placeholders.MadeCount != made) [[unlikely]] {
            playWaiting();
        }
    }
    // Starts one above the current size so that the first pass always runs, and stops after a pass
    // that leaves as many as before. With 3 waiting, a pass that leaves 1 is followed by another;
    // if that leaves 1 too, the loop ends.
    for (size_t before = waiting.size() + 1; !waiting.empty() && waiting.size() < before;) {
        before = waiting.size();
        playWaiting();
    }
    std::string skipped;
    if (placeholders.ForeignPlaceholders > 0) {
        skipped = fmt::format("{} command(s) named a placeholder that is not this playback's (one kept past the "
                              "playback of its buffer, or made by another buffer)",
                              placeholders.ForeignPlaceholders);
    }
    if (!waiting.empty()) {
        skipped += fmt::format("{}{} command(s) named a placeholder of this buffer whose entity was never made",
                               skipped.empty() ? "" : "; ", waiting.size());
    }
    if (placeholders.ForeignArchetypes > 0) {
        skipped += fmt::format("{}{} creation(s) named an archetype that is not world \"{}\"'s (another world's, one "
                               "of a world that has ended, or one refused inside a job)",
                               skipped.empty() ? "" : "; ", placeholders.ForeignArchetypes, world.Name());
    }
    // Thrown only after all that could be played has been, so the world has changed even when this
    // throws. The buffer is already emptied, so playing it again would not repeat or recover those
    // commands.
    if (!skipped.empty()) {
        throw EntityException("CommandBuffer::Playback skipped what it cannot play, and played the rest: " + skipped +
                              ".");
    }
}

} // namespace Engine::Entities
