/*
 * Stands in for the game's own Android utility class, with manifest entries and a strict mode log
 * as its changeable state. SetMetaData and ReportStrictModeViolation fill that state from the
 * host's side, and the static Java methods read it. All of it lives in one Process guarded by one
 * mutex, which each of these functions takes for its whole run.
 */
#include "host/simulated/android/FrameworkUtility.h"

#include "host/simulated/DeviceState.h"
#include "host/simulated/java/StandIn.h"

#include <deque>

namespace Simulated {
namespace {

struct Process {
    std::mutex Mutex;
    Base::ValueMap MetaData;
    bool LogsViolations = false;
    std::deque<std::string> Violations;
};

Process& TheProcess() {
    static DeviceState<Process> s_Process;
    return *s_Process;
}

Base::Value MetaData(const std::string& key, const Base::Value& fallback, Base::Value::Kind kind) {
    const std::lock_guard lock(TheProcess().Mutex);
    const Base::Value* value = TheProcess().MetaData.Find(key);
    // An entry of the wrong kind counts as missing: an integer stored under a key reads as null
    // through getStringFromMetaData.
    return value && value->GetKind() == kind ? *value : fallback;
}

bool OpenStrictMode(bool log) {
    const std::lock_guard lock(TheProcess().Mutex);
    // Turning the log off stops new violations from being kept, but those already waiting can
    // still be polled.
    TheProcess().LogsViolations = log;
    return true;
}

std::string PollViolationLog() {
    const std::lock_guard lock(TheProcess().Mutex);
    std::deque<std::string>& pending = TheProcess().Violations;
    // An empty text tells the poller that nothing is waiting. Otherwise each call removes one
    // violation, the oldest first.
    if (pending.empty()) {
        return {};
    }
    std::string oldest = std::move(pending.front());
    pending.pop_front();
    return oldest;
}

} // namespace

void InstallFrameworkUtility() {
    using Kind = Base::Value::Kind;
    Define(FrameworkUtilityClass)
        .Static("getBaseBandVersion", [] { return std::string("SIM.1.0"); })
        .Static("isEmulator", [] { return false; })
        .Static("getStringFromMetaData",
                [](const Java::Object&, const std::string& key) { return MetaData(key, nullptr, Kind::Text); })
        .Static("getIntFromMetaData",
                [](const Java::Object&, const std::string& key) { return MetaData(key, 0, Kind::Int); })
        .Static("openStrictMode", OpenStrictMode)
        .Static("pollViolationLog", PollViolationLog);
}

void SetMetaData(std::string key, Base::Value value) {
    const std::lock_guard lock(TheProcess().Mutex);
    TheProcess().MetaData.Set(std::move(key), std::move(value));
}

void ReportStrictModeViolation(std::string text) {
    const std::lock_guard lock(TheProcess().Mutex);
    if (TheProcess().LogsViolations) {
        TheProcess().Violations.push_back(std::move(text));
    }
}

} // namespace Simulated
