#include "host/simulated/java/Script.h"

#include "base/Immortal.h"

namespace Simulated {
namespace {

struct CallLog {
    std::mutex Mutex;
    bool Recording = false;
    std::vector<JavaCall> Calls;
};

CallLog& TheLog() {
    static Base::Immortal<CallLog> s_Log;
    return *s_Log;
}

} // namespace

// Scripts pile up: the newest one that takes the argument count wins, and a count that none takes
// falls through to the declared method.
void Script(std::string_view className, std::string_view method, Body body) {
    Define(className).Override(method, std::move(body));
}

void ScriptResult(std::string_view className, std::string_view method, Base::Value result) {
    Script(className, method, [result = std::move(result)](Java::Arguments) { return result; });
}

void ScriptFailure(std::string_view className, std::string_view method, std::string message) {
    Script(className, method, [message = std::move(message)](Java::Arguments) {
        throw Java::JavaException("java.lang.RuntimeException", message);
    });
}

void Unscript(std::string_view className, std::string_view method) {
    Define(className).RemoveOverrides(method);
}

void RecordCalls() {
    CallLog& log = TheLog();
    // Declared before the lock, so the old calls are destroyed after it is released; destroying
    // their arguments may run code that calls RecordCall, which would lock the same mutex again.
    std::vector<JavaCall> dropped;
    const std::lock_guard lock(log.Mutex);
    log.Recording = true;
    log.Calls.swap(dropped);
}

void StopRecordingCalls() {
    CallLog& log = TheLog();
    std::vector<JavaCall> dropped;
    const std::lock_guard lock(log.Mutex);
    log.Recording = false;
    log.Calls.swap(dropped);
}

std::vector<JavaCall> Calls(std::string_view className, std::string_view method) {
    CallLog& log = TheLog();
    const std::lock_guard lock(log.Mutex);
    if (!log.Recording) {
        throw Base::InvalidOperationException("The call log is off: call RecordCalls first.");
    }
    std::vector<JavaCall> calls;
    for (const JavaCall& call : log.Calls) {
        if ((className.empty() || call.Class == className) && (method.empty() || call.Method == method)) {
            calls.push_back(call);
        }
    }
    return calls;
}

void Detail::RecordCall(std::string_view className, std::string_view method, Java::Arguments arguments) {
    CallLog& log = TheLog();
    const std::lock_guard lock(log.Mutex);
    if (log.Recording) {
        log.Calls.push_back({std::string(className), std::string(method), {arguments.begin(), arguments.end()}});
    }
}

} // namespace Simulated
