#pragma once

#include "platform/entities/World.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace Engine::Entities {

/// Records structural changes to play back later on the main thread, so that a walk over chunks or a job can decide
/// what to change without changing it under itself. Entities it creates are placeholders until playback; later
/// commands of the same buffer, before its next playback, may name them, whichever thread made them and whichever
/// thread records the command. A command on an entity that no longer exists is skipped.
///
/// The items of a job may record into one buffer at once: each item keeps its commands apart. Playback plays what the
/// main thread recorded, in its order, then what jobs recorded, job by job in the order they were scheduled and within
/// a job in the order of its chunks, so the outcome does not depend on which thread ran what. A command that names a
/// placeholder whose entity that order has not made yet (the main thread's, on an entity a job made) waits, and is
/// played, in the order it was recorded among those that waited, right after the job item that makes it: after what
/// that item recorded, which came before the main thread could name it, and before what later jobs recorded.
class CommandBuffer {
public:
    Entity CreateEntity(Archetype& archetype);
    Entity Instantiate(Entity prefab);
    void DestroyEntity(Entity e);
    template <class T>
    void AddComponent(Entity e) {
        Record([e](World& world, Resolve resolve) {
            if (const Entity target = resolve(e); world.Exists(target)) {
                world.AddComponent<T>(target);
            }
        });
    }
    template <class T>
    void AddComponent(Entity e, const T& value) {
        RecordAdd(e, Carried<T>(value));
    }
    template <class T>
        requires(!std::is_reference_v<T>)
    void AddComponent(Entity e, T&& value) {
        RecordAdd(e, Carried<T>(std::move(value)));
    }
    template <class T>
    void SetComponent(Entity e, const T& value) {
        RecordSet(e, Carried<T>(value));
    }
    template <class T>
        requires(!std::is_reference_v<T>)
    void SetComponent(Entity e, T&& value) {
        RecordSet(e, Carried<T>(std::move(value)));
    }
    template <class T>
    void RemoveComponent(Entity e) {
        Record([e](World& world, Resolve resolve) {
            if (const Entity target = resolve(e); world.Exists(target)) {
                world.RemoveComponent<T>(target);
            }
        });
    }
    template <EnableableComponent T>
    void SetComponentEnabled(Entity e, bool enabled) {
        Record([e, enabled](World& world, Resolve resolve) {
            if (const Entity target = resolve(e); world.HasComponent<T>(target)) {
                world.SetComponentEnabled<T>(target, enabled);
            }
        });
    }

    /// Plays every command back and empties the buffer. Main thread; it first completes the world's jobs, so jobs of
    /// other worlds, or scheduled apart from any world, that record into it must be complete.
    /// Refused during a walk over chunks (an EntityException) and inside a job (an error in the log); a refused
    /// playback leaves the buffer as it was. A command that names a placeholder of another buffer, or of this one
    /// before an earlier playback, or one whose entity is never made, or that creates an entity of an archetype that is
    /// not this world's, is skipped: the others are played, and then an EntityException says what was skipped.
    void Playback(World& world);
    /// Whether nothing has been recorded since the last playback. Any thread, also while others record.
    [[nodiscard]] bool IsEmpty() const;

private:
    // Maps placeholders to the entities made so far in playback. A placeholder carries, as its version, the stamp of
    // the buffer and round that made it, so that one of another buffer or round is told from this round's.
    struct Placeholders {
        /// What a placeholder of this round maps to before its creation has been played.
        static constexpr Entity Unmade{-1, -1};
        uint32_t Stamp = 0;
        std::vector<Entity> Created;
        int32_t ForeignPlaceholders = 0;
        int32_t ForeignArchetypes = 0;
        /// Set when the command being played named a placeholder of this round whose entity is not made yet: the
        /// command did nothing, and is played again once the others have been.
        bool Unready = false;
        /// How many placeholders' entities have been made: a command that waits is tried again only after more are.
        size_t MadeCount = 0;
        [[nodiscard]] Entity operator()(Entity e) noexcept {
            if (e.Index > -2) {
                return e;
            }
            if (uint32_t(e.Version) != Stamp) {
                ++ForeignPlaceholders;
                return Entity::Null();
            }
            const size_t position = size_t(-2 - int64_t(e.Index));
            if (position >= Created.size() || Created[position] == Unmade) {
                Unready = true;
                return Entity::Null();
            }
            return Created[position];
        }
        void Made(int32_t index, Entity e) {
            ++MadeCount;
            if (size_t(index) >= Created.size()) {
                Created.resize(size_t(index) + 1, Unmade);
            }
            Created[size_t(index)] = e;
        }
    };
    using Resolve = Placeholders&;
    using Command = std::function<void(World&, Resolve)>;
    /// What one item of a job recorded.
    struct ItemCommands {
        JobScheduler::RunningItem Item;
        std::vector<Command> Commands;
    };

    /// A component's value as a command keeps it: in the command when small, on the heap when large, so that a value
    /// of any size never crosses the stack on its way from the recording call to the component.
    template <class T>
    class Carried {
    public:
        static constexpr bool OnHeap = sizeof(T) > 256;
        template <class V>
        explicit Carried(V&& value) {
            if constexpr (OnHeap) {
                m_Value = std::make_shared<T>(std::forward<V>(value));
            } else {
                m_Value.emplace(std::forward<V>(value));
            }
        }
        [[nodiscard]] T&& Take() noexcept { return std::move(*m_Value); }

    private:
        std::conditional_t<OnHeap, std::shared_ptr<T>, std::optional<T>> m_Value;
    };
    template <class T>
    void RecordAdd(Entity e, Carried<T> value) {
        Record([e, value = std::move(value)](World& world, Resolve resolve) mutable {
            if (const Entity target = resolve(e); world.Exists(target)) {
                world.AddComponent<T>(target, value.Take());
            }
        });
    }
    template <class T>
    void RecordSet(Entity e, Carried<T> value) {
        Record([e, value = std::move(value)](World& world, Resolve resolve) mutable {
            if (const Entity target = resolve(e); world.HasComponent<T>(target)) {
                world.SetComponent<T>(target, value.Take());
            }
        });
    }

    void Record(Command command);
    /// Records a command that makes an entity, and answers its placeholder.
    Entity RecordCreation(std::function<Entity(World&, Resolve)> make);
    /// Adds what `makeCommand(index)` makes where the calling thread keeps its commands. With `creates`, `index` is the
    /// new placeholder's number, and the placeholder is answered.
    template <class MakeCommand>
    Entity Insert(MakeCommand makeCommand, bool creates);

    std::vector<Command> m_Commands;
    std::vector<ItemCommands> m_FromJobs;
    std::atomic<int32_t> m_Created = 0;
    /// The commands recorded since the last playback, by any thread.
    std::atomic<int64_t> m_Recorded = 0;
    /// The stamp of this round's placeholders; a playback begins a new round.
    std::atomic<uint32_t> m_Stamp = Detail::NextUniqueVersion();
};

} // namespace Engine::Entities
