#pragma once

#include "platform/entities/Chunk.h"
#include "platform/entities/Components.h"
#include "platform/entities/Jobs.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Engine::Entities {

class World;
class EntityQuery;
class SystemBase;

/// Thrown for an entity that does not exist, or lacks the component asked for.
struct EntityException : std::exception {
    explicit EntityException(std::string message) : Message(std::move(message)) {}
    [[nodiscard]] const char* what() const noexcept override { return Message.c_str(); }
    std::string Message;
};

/// The component types a job reads and writes, so that the world orders it after the jobs it conflicts with.
class JobAccess {
public:
    static constexpr size_t MaxTypes = 24;

    template <class... Ts>
    JobAccess& Read() {
        (Add(m_Read, m_ReadCount, TypeIdOf<Ts>()), ...);
        return *this;
    }
    template <class... Ts>
    JobAccess& Write() {
        (Add(m_Write, m_WriteCount, TypeIdOf<Ts>()), ...);
        return *this;
    }
    [[nodiscard]] std::span<const TypeId> Reads() const noexcept { return {m_Read.data(), m_ReadCount}; }
    [[nodiscard]] std::span<const TypeId> Writes() const noexcept { return {m_Write.data(), m_WriteCount}; }
    void AddRead(TypeId id) { Add(m_Read, m_ReadCount, id); }
    void AddWrite(TypeId id) { Add(m_Write, m_WriteCount, id); }

private:
    static void Add(std::array<TypeId, MaxTypes>& list, size_t& count, TypeId id);
    std::array<TypeId, MaxTypes> m_Read{};
    std::array<TypeId, MaxTypes> m_Write{};
    size_t m_ReadCount = 0;
    size_t m_WriteCount = 0;
};

namespace Detail {
/// Logs, as a failed assertion, the component type a job used against what it declared, in its chunk or through a
/// lookup; once for each type and kind of misuse, as a job meets it in every chunk and every frame.
void AccessViolation(TypeId type, bool write, bool declaredRead, bool lookup = false) noexcept;

/// Logs, as a failed assertion, an entity index outside its chunk given to a ChunkView; once for each type.
[[gnu::cold]] void IndexOutsideChunk(TypeId type, int32_t index, int32_t count) noexcept;

/// A number that no earlier call in the process has answered, never 0 (it repeats only after 2^32 calls): the
/// version of an entity record each time it is used for another entity, and the stamp of a command buffer's round of
/// placeholders. Every world and buffer takes them from this one count, so that a handle of another world, or of one
/// that has ended (a scene reload, with its handles and command buffers kept), never passes a world's version check,
/// and a placeholder of another buffer or round never passes a buffer's.
[[nodiscard]] uint32_t NextUniqueVersion() noexcept;

/// Holds one use of a type to what a job declared: writing a type it only reads, or touching one it did not name.
inline void CheckDeclared(const Entities::JobAccess* declared, TypeId type, bool write, bool lookup) noexcept {
    if (!declared) {
        return;
    }
    const auto writes = declared->Writes();
    if (std::find(writes.begin(), writes.end(), type) != writes.end()) {
        return;
    }
    const auto reads = declared->Reads();
    const bool read = std::find(reads.begin(), reads.end(), type) != reads.end();
    if (write || !read) {
        AccessViolation(type, write, read, lookup);
    }
}

#ifndef NDEBUG
/// What the chunk job running on this thread declared, so that its lookups are held to it; none outside a job.
inline thread_local const Entities::JobAccess* t_RunningJob = nullptr;

/// Makes `declared` this thread's running job while it lives; a job run inside another's wait restores the outer one.
class RunningJob {
public:
    explicit RunningJob(const Entities::JobAccess* declared) noexcept
        : m_Outer(std::exchange(t_RunningJob, declared)) {}
    ~RunningJob() { t_RunningJob = m_Outer; }
    RunningJob(const RunningJob&) = delete;
    RunningJob& operator=(const RunningJob&) = delete;

private:
    const Entities::JobAccess* m_Outer;
};
#endif
} // namespace Detail

/// One chunk as a query sees it, inside ForEachChunk or a chunk job, and valid only there: the chunk is the world's and
/// moves or goes at the next structural change, so a view kept past that call or job, let alone past the world's end,
/// is the caller's dangling reference. It is a pointer and two numbers, read in every job's inner loop, and checks
/// no token for that reason. Writes through it touch only this chunk. In a job,
/// debug builds hold every access to what the job declared: writing a type it only reads, or touching one it did not
/// name, is a failed assertion naming the type, since such a job races with the jobs it was not ordered after.
class ChunkView {
public:
    ChunkView(Chunk& chunk, uint64_t enabled, uint32_t version, const JobAccess* declared = nullptr) noexcept
        : m_Chunk(&chunk), m_Enabled(enabled), m_Version(version) {
#ifndef NDEBUG
        m_Declared = declared;
#else
        (void)declared;
#endif
    }

    [[nodiscard]] int32_t Count() const noexcept { return m_Chunk->Count; }
    [[nodiscard]] std::span<const Entity> Entities() const noexcept { return {m_Chunk->Entities, size_t(Count())}; }
    template <class T>
    [[nodiscard]] bool Has() const noexcept {
        return m_Chunk->Owner->Has(TypeIdOf<T>());
    }
    [[nodiscard]] bool HasType(TypeId type) const noexcept { return m_Chunk->Owner->Has(type); }
    /// For writing: marks the component changed in this chunk. Empty when the chunk lacks it.
    template <class T>
    [[nodiscard]] std::span<T> Get() const noexcept {
        const TypeId type = TypeIdOf<T>();
        Check(type, true);
        const int32_t column = m_Chunk->Owner->ColumnOf(type);
        if (column < 0) {
            return {};
        }
        m_Chunk->Versions[size_t(column)] = m_Version;
        return {reinterpret_cast<T*>(m_Chunk->Columns[size_t(column)]), size_t(Count())};
    }
    template <class T>
    [[nodiscard]] std::span<const T> Read() const noexcept {
        const TypeId type = TypeIdOf<T>();
        Check(type, false);
        const int32_t column = m_Chunk->Owner->ColumnOf(type);
        if (column < 0) {
            return {};
        }
        return {reinterpret_cast<const T*>(m_Chunk->Columns[size_t(column)]), size_t(Count())};
    }
    /// False, with a failed assertion in the log, for an index outside the chunk's entities.
    template <EnableableComponent T>
    [[nodiscard]] bool IsEnabled(int32_t index) const noexcept {
        const TypeId type = TypeIdOf<T>();
        Check(type, false);
        const int32_t column = m_Chunk->Owner->ColumnOf(type);
        return column >= 0 && Inside(type, index) && (m_Chunk->Enabled[size_t(column)] & Chunk::Bit(index)) != 0;
    }
    /// Changes nothing, with a failed assertion in the log, for an index outside the chunk's entities.
    template <EnableableComponent T>
    void SetEnabled(int32_t index, bool enabled) const noexcept {
        const TypeId type = TypeIdOf<T>();
        Check(type, true);
        const int32_t column = m_Chunk->Owner->ColumnOf(type);
        if (column < 0 || !Inside(type, index)) {
            return;
        }
        uint64_t& bits = m_Chunk->Enabled[size_t(column)];
        bits = enabled ? (bits | Chunk::Bit(index)) : (bits & ~Chunk::Bit(index));
        m_Chunk->Versions[size_t(column)] = m_Version;
    }
    /// A bit per entity that passes the query's enabled filter.
    [[nodiscard]] uint64_t EnabledMask() const noexcept { return m_Enabled; }
    [[nodiscard]] bool AllEnabled() const noexcept { return m_Enabled == m_Chunk->Occupied(); }
    /// Calls `f(index)` for each entity that passes the filter, in storage order.
    template <class F>
    void ForEach(F&& f) const {
        for (uint64_t bits = m_Enabled; bits != 0; bits &= bits - 1) {
            f(int32_t(std::countr_zero(bits)));
        }
    }

private:
    /// Whether the index names one of the chunk's entities; logs the slip when it does not.
    [[nodiscard]] bool Inside(TypeId type, int32_t index) const noexcept {
        if (index >= 0 && index < m_Chunk->Count) [[likely]] {
            return true;
        }
        Detail::IndexOutsideChunk(type, index, m_Chunk->Count);
        return false;
    }
    void Check(TypeId type, bool write) const noexcept {
#ifndef NDEBUG
        Detail::CheckDeclared(m_Declared, type, write, false);
#else
        (void)type;
        (void)write;
#endif
    }

    Chunk* m_Chunk;
    uint64_t m_Enabled;
    uint32_t m_Version;
#ifndef NDEBUG
    const JobAccess* m_Declared = nullptr;
#endif
};

/// Which entities a query yields. Built with World::Query().
class QueryBuilder {
public:
    /// Present and, if enableable, enabled; read only.
    template <class... Ts>
    QueryBuilder& With() {
        (AddAll(TypeIdOf<Ts>(), false, EnableableComponent<Ts>), ...);
        return *this;
    }
    template <class... Ts>
    QueryBuilder& WithRW() {
        (AddAll(TypeIdOf<Ts>(), true, EnableableComponent<Ts>), ...);
        return *this;
    }
    /// Present, enabled or not.
    template <class... Ts>
    QueryBuilder& WithPresent() {
        (AddAll(TypeIdOf<Ts>(), false, false), ...);
        return *this;
    }
    template <class... Ts>
    QueryBuilder& WithPresentRW() {
        (AddAll(TypeIdOf<Ts>(), true, false), ...);
        return *this;
    }
    template <class... Ts>
    QueryBuilder& Without() {
        (m_None.push_back(TypeIdOf<Ts>()), ...);
        return *this;
    }
    QueryBuilder& IncludePrefab() {
        m_IncludePrefab = true;
        return *this;
    }
    /// Passes over entities that carry a type in the write group of a type the query writes, unless it names it.
    QueryBuilder& FilterWriteGroup() {
        m_FilterWriteGroup = true;
        return *this;
    }

private:
    friend class World;
    friend class EntityQuery;
    void AddAll(TypeId id, bool write, bool enabled);
    std::vector<TypeId> m_All;
    std::vector<TypeId> m_Enabled;
    std::vector<TypeId> m_Written;
    std::vector<TypeId> m_None;
    bool m_IncludePrefab = false;
    bool m_FilterWriteGroup = false;
};

/// A cached set of matching archetypes. One that World::GetQuery or a system's GetQuery answers belongs to the world:
/// a reference to it stays valid for the world's life, and one kept past the world's end is the caller's dangling
/// reference. One made with the constructor is its maker's, and may outlive its world (a scene reload, with the query
/// kept in game code): from then on each call that would reach the world logs an error and answers as a query that
/// matches nothing (GetWorld throws an EntityException), and its destructor touches nothing of the world.
class EntityQuery {
public:
    EntityQuery(World& world, QueryBuilder desc);
    /// Waits for the query's last job, which reads the query as it runs.
    ~EntityQuery();

    /// Only chunks in which T was written since the owning system last ran pass.
    template <class T>
    void SetChangeFilter() {
        m_ChangeFilter.push_back(TypeIdOf<T>());
    }
    void ResetFilter() noexcept { m_ChangeFilter.clear(); }
    /// The version that the change filter compares with; systems set it after each update.
    void SetLastVersion(uint32_t version) noexcept { m_LastVersion = version; }

    /// Entities that match, ignoring enabled states and change filters.
    [[nodiscard]] bool IsEmptyIgnoreFilter();
    [[nodiscard]] bool IsEmpty();
    [[nodiscard]] int32_t CalculateEntityCount();
    [[nodiscard]] std::vector<Entity> ToEntityArray();

    /// On this thread, after the jobs that write what the query reads (or read what it writes). The walk refuses
    /// structural changes (creating, destroying, adding or removing components): a command buffer played back after
    /// it makes them.
    template <class F>
    void ForEachChunk(F&& f) {
        if (RefusedInJob("EntityQuery::ForEachChunk") || Ended("EntityQuery::ForEachChunk")) [[unlikely]] {
            return;
        }
        CompleteDependency();
        const uint32_t version = WriteVersion();
        const WalkGuard walking(*m_World);
        for (Chunk* chunk : MatchingChunks()) {
            const uint64_t mask = EnabledMask(*chunk);
            if (mask != 0 && PassesChangeFilter(*chunk, m_LastVersion, m_ChangeFilter)) {
                f(ChunkView(*chunk, mask, version));
            }
        }
    }

    /// `work(ChunkView&)` runs for each passing chunk on the worker threads, after `dependsOn` and after every job that
    /// conflicts with the query's access or `extra`. The returned job is the new writer or reader of those types. The
    /// change filter and the enabled filter are applied when the job runs, so that they see the writes of every job it
    /// is ordered after. Each item runs a copy of `work` of its own when it can be copied without throwing; otherwise
    /// the items share it, so what it changes as it runs must be safe to share (a ComponentLookup changes nothing).
    /// Inside a job this, like ForEachChunk and the counts, is refused with an error in the log and does nothing: it
    /// waits for the query's last job, which may be the running one, and changes what other jobs read.
    template <class F>
    JobHandle ScheduleParallel(F work, JobHandle dependsOn = {}, const JobAccess& extra = {}) {
        static_assert(std::is_nothrow_invocable_v<F&, const ChunkView&>, "Chunk work must be noexcept.");
        if (RefusedInJob("EntityQuery::ScheduleParallel") || Ended("EntityQuery::ScheduleParallel")) [[unlikely]] {
            return {};
        }
        JobAccess access = Access(extra);
        const JobHandle input = InputDependency(access, dependsOn);
        std::vector<Chunk*>& chunks = CollectChunks();
        m_ScheduledAccess = access;
        // The job applies the filter as it is now: the main thread may change it before the job runs.
        m_ScheduledChangeFilter = m_ChangeFilter;
        const uint32_t version = WriteVersion();
        const uint32_t lastVersion = m_LastVersion;
        EntityQuery* self = this;
        // A few items per thread: enough to balance, few enough that taking work costs little.
        const int32_t chunkCount = int32_t(chunks.size());
        const int32_t items = std::min(chunkCount, (JobScheduler::WorkerCount() + 1) * 3);
        const JobHandle job = JobScheduler::Schedule(
            items,
            [self, version, lastVersion, chunkCount, items, work = std::move(work)](int32_t item) mutable noexcept {
                // Each item works with a copy of its own where it can, so that what the work keeps from one chunk to
                // the next (a cursor, say) serves one thread.
                if constexpr (std::is_nothrow_copy_constructible_v<F>) {
                    F own(work);
                    RunItem(*self, own, item, items, chunkCount, version, lastVersion);
                } else {
                    RunItem(*self, work, item, items, chunkCount, version, lastVersion);
                }
            },
            std::span<const JobHandle>(&input, 1), &typeid(F));
        Track(access, job);
        m_LastJob = job;
        return job;
    }

    /// Throws an EntityException once the world has ended.
    [[nodiscard]] World& GetWorld() const;
    [[nodiscard]] const std::vector<Archetype*>& Archetypes();
    void CompleteDependency();
    /// The bit mask of the entities of the chunk that pass the enabled filter; none for a chunk that lacks a type the
    /// filter names (one the query does not match).
    [[nodiscard]] uint64_t EnabledMask(const Chunk& chunk) const noexcept {
        uint64_t mask = chunk.Occupied();
        for (const TypeId type : m_Desc.m_Enabled) {
            const int32_t column = chunk.Owner->ColumnOf(type);
            if (column < 0) [[unlikely]] {
                return 0;
            }
            mask &= chunk.Enabled[size_t(column)];
        }
        return mask;
    }

private:
    friend class World;
    /// The chunks of one item of a scheduled job.
    template <class F>
    static void RunItem(EntityQuery& query, F& work, int32_t item, int32_t items, int32_t chunkCount, uint32_t version,
                        uint32_t lastVersion) noexcept {
        EntityQuery* self = &query;
        const int32_t end = int32_t(int64_t(chunkCount) * (item + 1) / items);
        for (int32_t c = int32_t(int64_t(chunkCount) * item / items); c < end; ++c) {
            Chunk& chunk = *self->m_Scheduled[size_t(c)];
            // While this chunk is worked through, the first lines of the next one's arrays that the job names
            // arrive, and the header and column tables of the one after, which say where its arrays lie.
            if (c + 1 < end) {
                self->PrefetchArrayStarts(*self->m_Scheduled[size_t(c) + 1]);
            }
            if (c + 2 < end) {
                const auto* after = reinterpret_cast<const char*>(self->m_Scheduled[size_t(c) + 2]);
                for (size_t line = 0; line < Chunk::HeaderLines; ++line) {
                    __builtin_prefetch(after + line * 64);
                }
            }
            const uint64_t mask = self->EnabledMask(chunk);
            if (mask != 0 && PassesChangeFilter(chunk, lastVersion, self->m_ScheduledChangeFilter)) {
#ifndef NDEBUG
                const Detail::RunningJob running(&self->m_ScheduledAccess);
#endif
                work(ChunkView(chunk, mask, version, &self->m_ScheduledAccess));
            }
        }
    }

    // Counts a walk of the world while it lasts, also when the walk ends by an exception.
    class WalkGuard {
    public:
        explicit WalkGuard(World& world) noexcept;
        ~WalkGuard();
        WalkGuard(const WalkGuard&) = delete;
        WalkGuard& operator=(const WalkGuard&) = delete;

    private:
        World& m_World;
    };

    [[nodiscard]] bool Matches(const Archetype& archetype) const;
    /// In a job, logs that the member is refused there and answers true.
    [[nodiscard]] static bool RefusedInJob(const char* member) noexcept;
    /// Whether the query's world has ended; then logs that the member is refused, once for each member.
    [[nodiscard]] bool Ended(const char* member) noexcept { return m_Alive.expired() && RefuseEnded(member); }
    [[gnu::cold, gnu::noinline]] bool RefuseEnded(const char* member) noexcept;
    /// Asks for the first line of each array of the chunk that the scheduled job reads or writes: a job's first reads
    /// of a chunk then find them in cache, and the processor carries each run on from there.
    void PrefetchArrayStarts(const Chunk& chunk) const noexcept {
        const Archetype& archetype = *chunk.Owner;
        const auto fetch = [&](TypeId type) {
            const int32_t column = archetype.ColumnOf(type);
            if (column >= 0 && chunk.Columns[size_t(column)]) {
                __builtin_prefetch(chunk.Columns[size_t(column)]);
            }
        };
        for (const TypeId type : m_ScheduledAccess.Reads()) {
            fetch(type);
        }
        for (const TypeId type : m_ScheduledAccess.Writes()) {
            fetch(type);
        }
    }
    [[nodiscard]] static bool PassesChangeFilter(const Chunk& chunk, uint32_t lastVersion,
                                                 std::span<const TypeId> filter) noexcept;
    [[nodiscard]] std::vector<Chunk*>& MatchingChunks();
    std::vector<Chunk*>& CollectChunks();
    [[nodiscard]] JobAccess Access(const JobAccess& extra) const;
    JobHandle InputDependency(const JobAccess& access, JobHandle dependsOn);
    void Track(const JobAccess& access, JobHandle job);
    [[nodiscard]] uint32_t WriteVersion() const noexcept;

    World* m_World;
    /// The world's token, which expires as the world ends.
    std::weak_ptr<const void> m_Alive;
    /// The members whose refusal after the world's end has been logged.
    std::vector<const char*> m_ToldEnded;
    QueryBuilder m_Desc;
    std::vector<TypeId> m_ChangeFilter;
    uint32_t m_LastVersion = 0;
    size_t m_SeenArchetypes = 0;
    std::vector<Archetype*> m_Archetypes;
    std::vector<int32_t> m_EnabledColumns;
    std::vector<Chunk*> m_Chunks;
    // The chunks, the access and the change filter of the last scheduled job; it is complete before they are collected
    // again.
    std::vector<Chunk*> m_Scheduled;
    JobAccess m_ScheduledAccess;
    std::vector<TypeId> m_ScheduledChangeFilter;
    JobHandle m_LastJob;
};

/// Where an entity's components lie, found once so that several lookups can read it without finding it again. Valid
/// while no structural change is made.
struct EntityPlace {
    Chunk* Chunk = nullptr;
    int32_t Index = 0;
};

/// Reads one component of any entity by entity, from a job. Valid while no structural change is made. It keeps nothing
/// that changes as it is used, so one lookup serves any number of threads at once, however it reaches them (captured
/// by value or by reference, or kept in a system).
template <class T>
class ComponentLookup {
public:
    /// Finds nothing once its world has ended, so that one kept past it (in a system of another world, or a static)
    /// never reads the freed store.
    explicit ComponentLookup(const World* world = nullptr) noexcept;
    /// A lookup that may also write, for a job that names T among its writes. Made on the main thread in a system's
    /// update, it marks what it writes changed in that update.
    [[nodiscard]] static ComponentLookup ForWrite(World& world) noexcept;
    [[nodiscard]] bool Has(Entity e) const noexcept { return HasComponent(e); }
    /// Null when the entity is gone or lacks T.
    [[nodiscard]] const T* TryGet(Entity e) const noexcept
        requires(!std::is_empty_v<T>);
    /// Null when the place is empty (the entity is gone), its entity lacks T, its index lies outside its chunk, or it
    /// is not of the lookup's world.
    [[nodiscard]] const T* TryGet(EntityPlace place) const noexcept
        requires(!std::is_empty_v<T>);
    /// The array of T in a chunk, to be indexed by a place's Index, or null when the chunk is null, lacks T, or is not
    /// of the lookup's world: a job that looks up many entities of one chunk finds the array once.
    [[nodiscard]] const T* TryGetArray(const Chunk* chunk) const noexcept
        requires(!std::is_empty_v<T>);
    /// Null when the entity is gone, lacks T, or the lookup was not made for writing.
    [[nodiscard]] T* TryGetRW(Entity e) const noexcept
        requires(!std::is_empty_v<T>);
    [[nodiscard]] bool IsEnabled(Entity e) const noexcept
        requires EnableableComponent<T>;
    /// Whether the entity has T, enabled or not.
    [[nodiscard]] bool HasComponent(Entity e) const noexcept { return Locate(e).Chunk != nullptr; }

private:
    struct Place {
        Chunk* Chunk = nullptr;
        int32_t Column = -1;
        int32_t Index = 0;
    };
    [[nodiscard]] Place Locate(Entity e) const noexcept;
    /// In a chunk job of a debug build, holds this use of T to what the job declared.
    static void CheckUse([[maybe_unused]] bool write) noexcept {
#ifndef NDEBUG
        Detail::CheckDeclared(Detail::t_RunningJob, TypeIdOf<T>(), write, true);
#endif
    }

    const World* m_World;
    /// The world's token, which expires as the world ends.
    std::weak_ptr<const void> m_Alive;
    bool m_Writable = false;
    uint32_t m_WriteVersion = 0;
};

/// What a system needs of the world's clock.
struct WorldTime {
    double ElapsedTime = 0;
    float DeltaTime = 0;
};

/// The entity store: entities in archetype chunks, the queries over them, the systems that update them in order, and
/// the bookkeeping that orders the jobs those systems schedule. Main thread, except what jobs are handed.
class World {
public:
    explicit World(std::string name = "Default World");
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    [[nodiscard]] const std::string& Name() const noexcept { return m_Name; }
    [[nodiscard]] bool IsCreated() const noexcept { return m_Alive; }
    /// A weak token that tells whether the world still exists.
    [[nodiscard]] std::weak_ptr<const void> AliveToken() const noexcept { return m_AliveToken; }

    // Archetypes and entities. A structural change first completes every job.

    template <class... Ts>
    Archetype& CreateArchetype() {
        return CreateArchetype(std::vector<TypeId>{TypeIdOf<Ts>()...});
    }
    /// Inside a job it is refused with an error in the log, and answers an archetype that no world owns. The
    /// archetype is the world's: a reference to it stays valid for the world's life, and one kept past the world's end
    /// is the caller's dangling reference (CreateEntity and Owns of another world take it without reading it).
    Archetype& CreateArchetype(std::vector<TypeId> types);
    /// Throws an EntityException for an archetype that is not this world's: another world's, one of a world that has
    /// ended, or the one a refused CreateArchetype answered.
    Entity CreateEntity(Archetype& archetype);
    /// Whether the archetype is one of this world's. Does not read it, so it may be one that no longer exists.
    [[nodiscard]] bool Owns(const Archetype& archetype) const noexcept { return m_Owned.contains(&archetype); }
    template <class... Ts>
    Entity CreateEntity() {
        return CreateEntity(CreateArchetype<Ts...>());
    }
    /// Destroys the entity and, when it has a linked group, every entity listed there. A missing entity is ignored.
    void DestroyEntity(Entity e);
    /// Copies the entity, or its whole linked group, pointing the copies' entity references at the copies and dropping
    /// the template tag. Returns the copy of `prefab`.
    Entity Instantiate(Entity prefab);
    [[nodiscard]] bool Exists(Entity e) const noexcept;
    [[nodiscard]] int32_t EntityCount() const noexcept { return m_Live; }

    // Components on the main thread. These wait for the jobs that write the component (or, for writes, read it).

    template <class T>
    [[nodiscard]] bool HasComponent(Entity e) const noexcept {
        const Record* record = Find(e);
        return record && record->Chunk->Owner->Has(TypeIdOf<T>());
    }
    // Inside a job these, and the structural changes, are refused with an error in the log that says what to use
    // instead: they would wait for the job itself. A refused read answers a default value, and a refused change
    // changes nothing.

    template <class T>
    [[nodiscard]] const T& GetComponent(Entity e) {
        if (!WaitForRead(TypeIdOf<T>(), "GetComponent")) [[unlikely]] {
            // On the heap: the type may be larger than is wise to keep among the program's static data.
            static const std::unique_ptr<const T> s_Refused = std::make_unique<const T>();
            return *s_Refused;
        }
        return *static_cast<const T*>(Slot(e, TypeIdOf<T>(), false));
    }
    /// For writing in place.
    template <class T>
    [[nodiscard]] T& GetComponentRW(Entity e) {
        return WritableSlot<T>(e, "GetComponentRW");
    }
    // Values are taken by reference and written in place, so that a component of any size (a table of a megabyte)
    // never crosses the stack.
    template <class T>
    void SetComponent(Entity e, const T& value) {
        WritableSlot<T>(e, "SetComponent") = value;
    }
    template <class T>
        requires(!std::is_reference_v<T>)
    void SetComponent(Entity e, T&& value) {
        WritableSlot<T>(e, "SetComponent") = std::move(value);
    }
    /// Adds T, or sets it back to a new T when present; moves the entity to the archetype with T.
    template <class T>
    void AddComponent(Entity e) {
        if (!EnsureComponent<T>(e)) [[unlikely]] {
            return;
        }
        if constexpr (!std::is_empty_v<T>) {
            ResetInPlace(WritableSlot<T>(e, "AddComponent"));
        }
    }
    /// Adds T (or overwrites it when present) with `value`.
    template <class T>
    void AddComponent(Entity e, const T& value) {
        if (EnsureComponent<T>(e)) [[likely]] {
            if constexpr (!std::is_empty_v<T>) {
                SetComponent<T>(e, value);
            }
        }
    }
    template <class T>
        requires(!std::is_reference_v<T>)
    void AddComponent(Entity e, T&& value) {
        if (EnsureComponent<T>(e)) [[likely]] {
            if constexpr (!std::is_empty_v<T>) {
                SetComponent<T>(e, std::move(value));
            }
        }
    }
    template <class T>
    void RemoveComponent(Entity e) {
        RemoveComponentType(e, TypeIdOf<T>());
    }
    void AddComponentType(Entity e, TypeId type);
    void RemoveComponentType(Entity e, TypeId type);
    template <class T>
    [[nodiscard]] Buffer<T>& GetBuffer(Entity e) {
        return WritableSlot<Buffer<T>>(e, "GetBuffer");
    }
    template <EnableableComponent T>
    [[nodiscard]] bool IsComponentEnabled(Entity e) {
        return IsEnabled(e, TypeIdOf<T>());
    }
    template <EnableableComponent T>
    void SetComponentEnabled(Entity e, bool enabled) {
        SetEnabled(e, TypeIdOf<T>(), enabled);
    }
    /// The same by type id; these wait for jobs, and are refused in a job, as the forms above.
    [[nodiscard]] bool IsEnabled(Entity e, TypeId type);
    void SetEnabled(Entity e, TypeId type, bool enabled);
    /// The slot of a component of a live entity, or null.
    [[nodiscard]] void* TryGetSlot(Entity e, TypeId type) const noexcept;
    [[nodiscard]] const Archetype* ArchetypeOf(Entity e) const noexcept;

    // Queries and systems.

    [[nodiscard]] static QueryBuilder Query() { return {}; }
    /// A query that lives as long as the world; an equal description gives the same query, unless a change filter was
    /// set on it. It is the world's own, never one that a system made for itself (whose filter the system sets, and
    /// which ends with it). Callers that ask for an equal description share one query, so a change filter that one of
    /// them sets (until ResetFilter) filters the walks of all: a query whose filter must be its holder's alone is a
    /// system's own (SystemBase::GetQuery). Inside a job it is refused with an error in the log and answers a query
    /// that matches nothing.
    EntityQuery& GetQuery(const QueryBuilder& desc);
    [[nodiscard]] const std::vector<std::unique_ptr<Archetype>>& Archetypes() const noexcept { return m_Archetypes; }

    /// Creates a system and places it in the update order after those it names in UpdateAfter. A world holds one system
    /// of each type (GetSystem finds it, UpdateAfter orders after it): a second throws an EntityException, as does an
    /// OnCreate that throws, and either way the world keeps no part of the new system.
    /// Inside a job, or from an OnDestroy run as the world ends, it is refused with an error in the log: the system is
    /// kept aside and never created or run.
    template <class S, class... Args>
    S& CreateSystem(Args&&... args) {
        auto system = std::make_unique<S>(std::forward<Args>(args)...);
        S& result = *system;
        AddSystem(std::move(system), typeid(S));
        return result;
    }
    /// Ends a system: waits for every job, calls its OnDestroy, waits for the jobs that scheduled, and drops it with
    /// its queries. The reference is dangling afterwards. Not from inside a system's update, nor during a walk over
    /// chunks (which may be over one of its queries), nor from its own OnCreate (an EntityException each: CreateSystem
    /// would answer a freed system). OnDestroy may destroy other systems; asked for a system whose OnDestroy has begun
    /// (from there, say), it does nothing.
    void DestroySystem(SystemBase& system);
    template <class S>
    [[nodiscard]] S* GetSystem() const noexcept {
        return static_cast<S*>(FindSystem(typeid(S)));
    }
    [[nodiscard]] SystemBase* FindSystem(const std::type_info& type) const noexcept;
    /// The systems in update order (none inside a job, where it is refused: it may sort them).
    [[nodiscard]] std::vector<SystemBase*> Systems();
    /// Runs every system once, in order, with `deltaTime` seconds as this update's time step; one that is no finite
    /// number is logged (once for the world) and taken as 0. Throws an EntityException when called from a system's
    /// update, which it would run again without end. Called from a system's OnCreate or OnDestroy, it runs the others
    /// and passes over that one, which is not made yet or is being taken apart.
    void Update(float deltaTime);
    [[nodiscard]] const WorldTime& Time() const noexcept { return m_Time; }

    // Jobs.

    /// Where a live entity's components lie, or an empty place. Any thread, while no structural change is made.
    [[nodiscard]] EntityPlace PlaceOf(Entity e) const noexcept {
        const Record* record = Find(e);
        return record ? EntityPlace{record->Chunk, record->Index} : EntityPlace{};
    }
    /// The same, trying first the slot after `previous`: a job that looks up the parents of children stored side by
    /// side finds them side by side too, and reads the chunk it already holds instead of the entity table.
    [[nodiscard]] EntityPlace PlaceOf(Entity e, EntityPlace previous) const noexcept {
        // A place made up by the caller (an index outside its chunk, INT_MAX) is passed over, never read past.
        if (previous.Chunk && previous.Index >= -1 && previous.Index < previous.Chunk->Count - 1) {
            const int32_t next = previous.Index + 1;
            if (previous.Chunk->Entities[next] == e) {
                return {previous.Chunk, next};
            }
        }
        return PlaceOf(e);
    }

    /// Waits for every job scheduled in this world.
    void CompleteAllJobs();
    void CompleteForRead(TypeId type);
    void CompleteForWrite(TypeId type);
    /// The jobs a new job with this access must wait for.
    [[nodiscard]] JobHandle DependencyFor(const JobAccess& access);
    /// Records a scheduled job as the writer or a reader of its types.
    void TrackJob(const JobAccess& access, JobHandle job);
    /// Bumped at each system update; chunks written then carry it.
    [[nodiscard]] uint32_t GlobalVersion() const noexcept { return m_Version; }

    /// The world that scene-object code reaches the entities through; set by the program's bootstrap.
    [[nodiscard]] static World* DefaultGameObjectInjectionWorld() noexcept;
    static void SetDefaultGameObjectInjectionWorld(World* world) noexcept;

private:
    template <class T>
    friend class ComponentLookup;
    friend class CommandBuffer;
    friend class EntityQuery;
    friend class SystemBase;
    friend class EntitiesGraphicsSystem;

    struct Record {
        Chunk* Chunk = nullptr;
        int32_t Index = 0;
        /// Unique in the process, whatever the world: see Detail::NextUniqueVersion.
        int32_t Version = 0;
    };
    struct TypeJobs {
        JobHandle Writer;
        std::vector<JobHandle> Readers;
    };

    /// Inline: jobs look entities up through it, thousands per frame.
    [[nodiscard]] const Record* Find(Entity e) const noexcept {
        if (e.Index < 0 || size_t(e.Index) >= m_Records.size()) {
            return nullptr;
        }
        const Record& record = m_Records[size_t(e.Index)];
        return record.Version == e.Version && record.Chunk ? &record : nullptr;
    }
    /// Throws while a ForEachChunk walks this world: a structural change would hand the walk freed chunks.
    void RefuseDuringWalk(const char* operation) const;
    /// Throws for an archetype that is not this world's.
    void RefuseForeign(const Archetype& archetype, const char* operation) const;
    /// In a job, logs that the member is refused there and answers true.
    [[nodiscard]] static bool RefusedInJob(const char* member) noexcept;
    [[gnu::cold, gnu::noinline]] static bool RefuseInJob(const char* member) noexcept;
    /// Wait as CompleteForRead and CompleteForWrite do, or answer false in a job, refusing `member`.
    [[nodiscard]] bool WaitForRead(TypeId type, const char* member);
    [[nodiscard]] bool WaitForWrite(TypeId type, const char* member);
    template <class T>
    [[nodiscard]] T& WritableSlot(Entity e, const char* member) {
        if (!WaitForWrite(TypeIdOf<T>(), member)) [[unlikely]] {
            // Somewhere for the refused write to go: on the heap, as the type may be larger than a thread's stack or
            // its share of thread-local storage.
            thread_local std::unique_ptr<T> t_Refused;
            if (!t_Refused) {
                t_Refused = std::make_unique<T>();
            } else {
                ResetInPlace(*t_Refused);
            }
            return *t_Refused;
        }
        return *static_cast<T*>(Slot(e, TypeIdOf<T>(), true));
    }
    /// Makes the value a new T where it lies, without a temporary where the type allows.
    template <class T>
    static void ResetInPlace(T& value) {
        if constexpr (std::is_nothrow_default_constructible_v<T> && std::is_nothrow_destructible_v<T>) {
            std::destroy_at(&value);
            std::construct_at(&value);
        } else {
            value = T{};
        }
    }
    /// Gives the entity T when it lacks it; false when refused in a job.
    template <class T>
    [[nodiscard]] bool EnsureComponent(Entity e) {
        if (RefusedInJob("AddComponent")) [[unlikely]] {
            return false;
        }
        if (!HasComponent<T>(e)) {
            AddComponentType(e, TypeIdOf<T>());
        }
        return true;
    }
    [[nodiscard]] void* Slot(Entity e, TypeId type, bool write);
    struct Column {
        const Record* Entry;
        int32_t Index;
    };
    /// The entity's record and the column of the type in its chunk; throws when the entity is gone or lacks the type.
    [[nodiscard]] Column RequireColumn(Entity e, TypeId type) const;
    Entity Allocate(Archetype& archetype, Chunk*& chunk, int32_t& index);
    void RemoveFromChunk(Chunk& chunk, int32_t index);
    void CompleteEveryJob();
    void MoveToArchetype(Entity e, Archetype& target);
    TypeJobs& JobsOf(TypeId type);
    void AddSystem(std::unique_ptr<SystemBase> system, const std::type_info& type);
    /// Frees the queries a system made for itself, once nothing runs over them. Another system that requires one of
    /// them for its update requires the world's equal query instead, never a freed one.
    void FreeQueriesOf(const SystemBase& system);
    void SortSystems();

    std::string m_Name;
    bool m_Alive = true;
    /// Its destructor has begun: the systems' OnDestroy run.
    bool m_Ending = false;
    std::shared_ptr<const void> m_AliveToken = std::make_shared<int>(0);
    std::vector<Record> m_Records;
    std::vector<int32_t> m_FreeIndices;
    int32_t m_Live = 0;
    std::vector<std::unique_ptr<Archetype>> m_Archetypes;
    std::unordered_set<const Archetype*> m_Owned;
    /// The queries GetQuery hands out, which belong to the world and live as long as it does.
    std::vector<std::unique_ptr<EntityQuery>> m_Queries;
    /// Each system's own queries, apart from the world's: a system sets their change filter's version, and they end
    /// with it.
    std::vector<std::unique_ptr<EntityQuery>> m_SystemQueries;
    // What refused calls inside jobs answer: an archetype that is no world's, and a query that matches nothing.
    static Archetype& RefusedArchetype();
    EntityQuery& RefusedQuery();
    std::once_flag m_RefusedQueryOnce;
    std::unique_ptr<EntityQuery> m_RefusedQuery;
    std::mutex m_RefusedSystemsMutex;
    std::vector<std::unique_ptr<SystemBase>> m_RefusedSystems;
    std::vector<TypeJobs> m_TypeJobs;
    struct SystemEntry {
        std::unique_ptr<SystemBase> System;
        const std::type_info* Type;
    };
    std::vector<SystemEntry> m_Systems;
    bool m_SystemsSorted = true;
    uint32_t m_Version = 1;
    int32_t m_Walks = 0;
    bool m_Updating = false;
    /// Whether a time step that is no number has been logged.
    bool m_ToldTimeStep = false;
    WorldTime m_Time;
};

template <class T>
ComponentLookup<T>::ComponentLookup(const World* world) noexcept
    : m_World(world), m_Alive(world ? world->AliveToken() : std::weak_ptr<const void>()) {}

template <class T>
typename ComponentLookup<T>::Place ComponentLookup<T>::Locate(Entity e) const noexcept {
    const World::Record* record = m_World && !m_Alive.expired() ? m_World->Find(e) : nullptr;
    if (!record) {
        return {};
    }
    const int32_t column = record->Chunk->Owner->ColumnOf(TypeIdOf<T>());
    if (column < 0) {
        return {};
    }
    return {record->Chunk, column, record->Index};
}

template <class T>
const T* ComponentLookup<T>::TryGet(Entity e) const noexcept
    requires(!std::is_empty_v<T>)
{
    CheckUse(false);
    const Place place = Locate(e);
    return place.Chunk ? reinterpret_cast<const T*>(place.Chunk->Columns[size_t(place.Column)]) + place.Index : nullptr;
}

template <class T>
const T* ComponentLookup<T>::TryGetArray(const Chunk* chunk) const noexcept
    requires(!std::is_empty_v<T>)
{
    CheckUse(false);
    // Another world's chunk, or any once the lookup's world has ended, holds nothing of this lookup's world.
    if (!chunk || !m_World || m_Alive.expired() || chunk->Owner->OwnerWorld() != m_World) {
        return nullptr;
    }
    const int32_t column = chunk->Owner->ColumnOf(TypeIdOf<T>());
    return column >= 0 ? reinterpret_cast<const T*>(chunk->Columns[size_t(column)]) : nullptr;
}

template <class T>
const T* ComponentLookup<T>::TryGet(EntityPlace place) const noexcept
    requires(!std::is_empty_v<T>)
{
    const T* array = TryGetArray(place.Chunk);
    // An index outside the chunk names none of its entities, as a ChunkView refuses one.
    return array && place.Index >= 0 && place.Index < place.Chunk->Count ? array + place.Index : nullptr;
}

template <class T>
ComponentLookup<T> ComponentLookup<T>::ForWrite(World& world) noexcept {
    ComponentLookup lookup(&world);
    lookup.m_Writable = true;
    lookup.m_WriteVersion = world.GlobalVersion();
    return lookup;
}

template <class T>
T* ComponentLookup<T>::TryGetRW(Entity e) const noexcept
    requires(!std::is_empty_v<T>)
{
    CheckUse(true);
    const Place place = m_Writable ? Locate(e) : Place{};
    if (!place.Chunk) {
        return nullptr;
    }
    place.Chunk->Versions[size_t(place.Column)] = m_WriteVersion;
    return reinterpret_cast<T*>(place.Chunk->Columns[size_t(place.Column)]) + place.Index;
}

template <class T>
bool ComponentLookup<T>::IsEnabled(Entity e) const noexcept
    requires EnableableComponent<T>
{
    CheckUse(false);
    const Place place = Locate(e);
    return place.Chunk && (place.Chunk->Enabled[size_t(place.Column)] & Chunk::Bit(place.Index)) != 0;
}

} // namespace Engine::Entities
