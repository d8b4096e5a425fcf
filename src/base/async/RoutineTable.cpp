#include "base/async/RoutineTable.h"

#include "base/Numeric.h"
#include "base/ScopeExit.h"
#include "base/text/Format.h"
#include "base/time/DateTime.h"

#include <utility>

namespace Base {
namespace {

/// The host outlives the owner, and would go on stepping a nested routine that works on what the owner left behind.
Routine WhileOwned(Routine nested, std::function<bool()> ownerAlive) {
    while (ownerAlive() && nested.MoveNext()) {
        const Routine::Yield& wait = nested.Current();
        if (const auto* deeper = std::get_if<Routine>(&wait)) {
            co_yield WhileOwned(*deeper, ownerAlive);
        } else if (const auto* condition = std::get_if<WaitFor>(&wait); condition && condition->IsDone) {
            co_yield WaitFor{[ownerAlive, isDone = condition->IsDone] { return !ownerAlive() || isDone(); }};
        } else {
            co_yield wait;
        }
    }
}

} // namespace

class RoutineTable::Entry {
public:
    bool Suspended = false;

    Entry(RoutineTable& table, std::string name, Routine body, std::function<bool()> ownerAlive)
        : m_Table(table), m_Name(std::move(name)), m_Body(std::move(body)), m_OwnerAlive(std::move(ownerAlive)) {
        m_Table.m_Entries[m_Name] = this;
    }
    ~Entry() { Finish(); }

    /// Only once: by a later call the name may be another routine's.
    void Finish() {
        if (!std::exchange(m_Finished, true)) {
            m_Table.m_Entries.erase(m_Name);
        }
    }

    /// Advances the body if it may, and says whether it goes on.
    bool Step() {
        if (IsLive() && !Suspended && WaitIsOver() && !m_Body.MoveNext()) {
            return false;
        }
        return IsLive();
    }

    [[nodiscard]] Routine::Yield Wait() const {
        const Routine::Yield& wait = m_Body.Current();
        if (const auto* nested = std::get_if<Routine>(&wait)) {
            // One that has ended would be no wait at all.
            return nested->IsDone() ? Routine::Yield() : WhileOwned(*nested, m_OwnerAlive);
        }
        // A condition is polled here and not by the host, so that a stop is noticed while it is unmet.
        return std::holds_alternative<WaitFor>(wait) ? nullptr : wait;
    }

private:
    [[nodiscard]] bool IsLive() const { return !m_Finished && m_OwnerAlive(); }

    [[nodiscard]] bool WaitIsOver() const {
        const auto* condition = std::get_if<WaitFor>(&m_Body.Current());
        return !condition || !condition->IsDone || condition->IsDone();
    }

    RoutineTable& m_Table;
    std::string m_Name;
    Routine m_Body;
    std::function<bool()> m_OwnerAlive;
    bool m_Finished = false;
};

Routine RoutineTable::Track(Routine routine, std::string name, std::function<bool()> ownerAlive) {
    if (m_Entries.size() > CrowdedCount) {
        m_LogError("Coroutine数量太多!");
    }
    if (name.empty()) {
        name = UniqueName("AnonymousCoroutine");
    }
    if (Contains(name)) {
        m_LogError(name + ", 失败!");
        Stop(name);
    }
    return Run(std::make_unique<Entry>(*this, std::move(name), std::move(routine), std::move(ownerAlive)));
}

Routine RoutineTable::Run(std::unique_ptr<Entry> entry) {
    const ScopeExit finish([&entry] { entry->Finish(); });
    while (entry->Step()) {
        co_yield entry->Wait();
    }
}

void RoutineTable::Stop(std::string_view name) {
    if (const auto found = m_Entries.find(name); found != m_Entries.end()) {
        found->second->Finish();
    }
}

void RoutineTable::StopAll() {
    while (!m_Entries.empty()) {
        m_Entries.begin()->second->Finish();
    }
}

void RoutineTable::SetSuspended(std::string_view name, bool suspended) {
    if (const auto found = m_Entries.find(name); found != m_Entries.end()) {
        found->second->Suspended = suspended;
    }
}

std::string RoutineTable::UniqueName(std::string_view prefix) {
    const int id = std::exchange(m_Counter, WrappingAdd(m_Counter, 1));
    return Format("{0}_{1}_{2}", prefix, id, DateTime::Now().Ticks());
}

Routine CallAfter(Routine::Yield wait, std::function<void()> action) {
    co_yield std::move(wait);
    if (action) {
        action();
    }
}

} // namespace Base
