// Watching and steering the simulated Java side. To take a class away, use Java::Registry::Remove.
#pragma once

#include "host/simulated/java/StandIn.h"

namespace Simulated {

/// Each replaces a method, static or not, of existing objects too. A class or method that is missing is made.
void Script(std::string_view className, std::string_view method, Body body);
void ScriptResult(std::string_view className, std::string_view method, Base::Value result);
void ScriptFailure(std::string_view className, std::string_view method, std::string message);
/// Brings back the declared method.
void Unscript(std::string_view className, std::string_view method);

struct JavaCall {
    std::string Class;
    std::string Method;
    Base::ValueList Arguments;

    template <class T>
    [[nodiscard]] T Argument(size_t index) const {
        return Java::FromValue<T>(Arguments.at(index));
    }
};

/// Starts the call log afresh. It is off until then, because it keeps every argument alive.
void RecordCalls();
/// Turns the call log off and forgets its calls.
void StopRecordingCalls();
/// The calls so far, oldest first; an empty name matches any. Throws when the log is off.
[[nodiscard]] std::vector<JavaCall> Calls(std::string_view className = {}, std::string_view method = {});

namespace Detail {
void RecordCall(std::string_view className, std::string_view method, Java::Arguments arguments);
}

} // namespace Simulated
