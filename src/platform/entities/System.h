#pragma once

#include "platform/entities/World.h"

#include <typeinfo>
#include <vector>

namespace Engine::Entities {

/// A unit of per-update work in one world. Derive, build queries in OnCreate, and work or schedule jobs in OnUpdate.
/// A system runs only while each query given to RequireForUpdate has an entity (enabled or not); it runs after every
/// system named in UpdateAfter that exists in the same world. A system is its world's, made by CreateSystem and
/// destroyed with the world: a reference to one stays valid for the world's life, and one kept past the world's end is
/// the caller's dangling reference.
class SystemBase {
public:
    virtual ~SystemBase() = default;

    [[nodiscard]] World& GetWorld() const noexcept { return *m_World; }
    [[nodiscard]] bool Enabled() const noexcept { return m_Enabled; }
    /// Refused inside a job, since the main thread reads it in every update of the world.
    void SetEnabled(bool enabled) noexcept {
        if (!World::RefusedInJob("SystemBase::SetEnabled")) [[likely]] {
            m_Enabled = enabled;
        }
    }
    /// The job that the system's last scheduled work ends with; the next update's work starts after it.
    JobHandle Dependency;
    [[nodiscard]] uint32_t LastSystemVersion() const noexcept { return m_LastVersion; }
    [[nodiscard]] const std::vector<const std::type_info*>& After() const noexcept { return m_After; }
    [[nodiscard]] const std::vector<const std::type_info*>& Before() const noexcept { return m_Before; }

    /// Whether it would run now.
    [[nodiscard]] bool ShouldRun();
    /// Runs one update (used by World::Update). Refused inside a job, and throws an EntityException from the system's
    /// own OnCreate, OnUpdate or OnDestroy.
    void Update();

protected:
    virtual void OnCreate() {}
    virtual void OnUpdate() = 0;
    virtual void OnDestroy() {}

    /// A query of this system's own, whose change filter compares with its last update; it ends with the system.
    EntityQuery& GetQuery(const QueryBuilder& desc);
    /// Refused inside a job, since the main thread reads the system's queries in every update. The query must be one of
    /// this system's world: another world's would be read by every update of this one, also once that world has ended.
    /// Another's throws an EntityException. Another system's query may be given: once that system ends, the world's
    /// equal query takes its place.
    void RequireForUpdate(EntityQuery& query);
    /// Each names a system type once; named after the system was made (in its OnUpdate, say), it orders the world's
    /// next update. Refused inside a job, since the main thread reads the order as it updates the world.
    template <class S>
    void UpdateAfter() {
        Order(m_After, typeid(S), "SystemBase::UpdateAfter");
    }
    template <class S>
    void UpdateBefore() {
        Order(m_Before, typeid(S), "SystemBase::UpdateBefore");
    }
    [[nodiscard]] const WorldTime& Time() const noexcept { return m_World->Time(); }

private:
    friend class World;
    void Order(std::vector<const std::type_info*>& list, const std::type_info& type, const char* member);
    World* m_World = nullptr;
    bool m_Enabled = true;
    /// Its OnDestroy has been called, or is running.
    bool m_Ending = false;
    /// Its OnCreate is running.
    bool m_Creating = false;
    /// Its Update is running.
    bool m_Updating = false;
    uint32_t m_LastVersion = 0;
    std::vector<EntityQuery*> m_Required;
    std::vector<EntityQuery*> m_Queries;
    std::vector<const std::type_info*> m_After;
    std::vector<const std::type_info*> m_Before;
};

} // namespace Engine::Entities
