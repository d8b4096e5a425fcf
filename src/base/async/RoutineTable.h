#pragma once

#include "base/OrderedMap.h"
#include "base/async/Routine.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace Base {

/// Routines by name, which can be stopped, suspended and tied to an owner. It runs none itself: Track answers a
/// routine for a host to run. One thread only, and the table must outlive the routines it tracks.
class RoutineTable {
public:
    /// More routines than this are taken for a leak and reported.
    static constexpr size_t CrowdedCount = 1000;

    explicit RoutineTable(std::function<void(const std::string&)> logError) : m_LogError(std::move(logError)) {}

    /// Enters the routine, in the place of any other of that name; an empty name is replaced by a unique one. The
    /// entry goes when the result ends, fails or is dropped, or at its first step after `ownerAlive` turns false.
    [[nodiscard]] Routine Track(Routine routine, std::string name, std::function<bool()> ownerAlive);

    /// A stopped routine ends at its next step, without advancing. Unknown names are ignored.
    void Stop(std::string_view name);
    void StopAll();
    /// A suspended routine repeats its last wait instead of advancing.
    void SetSuspended(std::string_view name, bool suspended);
    [[nodiscard]] bool Contains(std::string_view name) const { return m_Entries.contains(name); }

    /// "prefix_counter_ticks", with the local time in ticks.
    [[nodiscard]] std::string UniqueName(std::string_view prefix);

private:
    class Entry;

    static Routine Run(std::unique_ptr<Entry> entry);

    std::function<void(const std::string&)> m_LogError;
    StringMap<Entry*> m_Entries; // Each is owned by its running routine, and leaves here before it dies.
    int m_Counter = 0;
};

/// Waits once, then calls the action if there is one.
[[nodiscard]] Routine CallAfter(Routine::Yield wait, std::function<void()> action);

} // namespace Base
