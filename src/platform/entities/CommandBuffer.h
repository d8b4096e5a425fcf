#pragma once

#include "platform/entities/World.h"

#include <functional>
#include <vector>

namespace Engine::Entities {

/// Records structural changes to play back later on the main thread, in recording order, so that a walk over chunks
/// can decide what to change without changing it under itself. Entities it creates are placeholders until playback;
/// later commands of the same buffer may name them. A command on an entity that no longer exists is skipped.
class CommandBuffer {
public:
    Entity CreateEntity(Archetype& archetype);
    Entity Instantiate(Entity prefab);
    void DestroyEntity(Entity e);
    template <class T>
    void AddComponent(Entity e, T value = {}) {
        Record([e, value = std::move(value)](World& world, Resolve resolve) mutable {
            if (const Entity target = resolve(e); world.Exists(target)) {
                world.AddComponent<T>(target, std::move(value));
            }
        });
    }
    template <class T>
    void SetComponent(Entity e, T value) {
        Record([e, value = std::move(value)](World& world, Resolve resolve) mutable {
            if (const Entity target = resolve(e); world.HasComponent<T>(target)) {
                world.SetComponent<T>(target, std::move(value));
            }
        });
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

    /// Plays every command back and empties the buffer.
    void Playback(World& world);
    [[nodiscard]] bool IsEmpty() const noexcept { return m_Commands.empty(); }

private:
    // Maps placeholders to the entities made so far in playback.
    struct Placeholders {
        std::vector<Entity> Created;
        [[nodiscard]] Entity operator()(Entity e) const noexcept {
            if (e.Index > -2) {
                return e;
            }
            const size_t position = size_t(-2 - e.Index);
            return position < Created.size() ? Created[position] : Entity::Null();
        }
    };
    using Resolve = Placeholders&;
    using Command = std::function<void(World&, Resolve)>;
    void Record(Command command) { m_Commands.push_back(std::move(command)); }
    Entity NextPlaceholder() noexcept { return {-2 - m_Created++, 0}; }

    std::vector<Command> m_Commands;
    int32_t m_Created = 0;
};

} // namespace Engine::Entities
