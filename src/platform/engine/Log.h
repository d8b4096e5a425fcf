#pragma once

#include "base/Event.h"
#include "base/Immortal.h"

#include <exception>
#include <string>
#include <string_view>

namespace Engine {

enum class LogType { Error, Assert, Warning, Log, Exception };

/// "Error", "Assert", "Warning", "Log" or "Exception".
[[nodiscard]] std::string_view ToString(LogType type) noexcept;

/// The engine's log. Any thread. It also receives whatever Base::ReportUnhandled is given.
class Log {
public:
    /// Message, stack text (often empty) and kind. What a listener logs itself is not raised again.
    using Listeners = Base::Event<const std::string&, const std::string&, LogType>;

    static void Info(std::string_view message) { Write(LogType::Log, message); }
    static void Warning(std::string_view message) { Write(LogType::Warning, message); }
    static void Error(std::string_view message) { Write(LogType::Error, message); }
    /// "TypeName: message", with the stack of the place that made it.
    static void Exception(const std::exception& error);
    static void Exception(const std::exception_ptr& error);
    static void Write(LogType type, std::string_view message);

    /// Whether messages of this kind carry the caller's stack. At first errors and asserts do.
    static void SetStackTraceEnabled(LogType type, bool enabled) noexcept;
    /// Drops messages less severe than this, in the order Log, Warning, Assert, Error, Exception.
    static void SetMinimumLevel(LogType type) noexcept;
    /// Whether messages are also written to standard error, as they are at first.
    static void SetConsoleEnabled(bool enabled) noexcept;

private:
    // Never destroyed: detached network threads may log while the process exits.
    static constinit inline Base::Lasting<Listeners> s_MessageReceived;
    static constinit inline Base::Lasting<Listeners> s_MessageReceivedThreaded;

public:
    /// Messages of the main thread.
    static constinit inline Listeners& MessageReceived = *s_MessageReceived;
    /// Messages of every thread, raised on the thread that logs.
    static constinit inline Listeners& MessageReceivedThreaded = *s_MessageReceivedThreaded;
};

/// Runs `call`, and logs what it throws instead of passing it on.
template <class F>
void LogExceptions(F&& call) noexcept {
    try {
        call();
    } catch (...) {
        Log::Exception(std::current_exception());
    }
}

/// Raises an event so that a handler that throws is logged and the others still run.
template <class... Args>
void RaiseLogged(const Base::Event<Args...>& event, std::type_identity_t<Args>... args) noexcept {
    const auto handlers = event.Snapshot();
    for (size_t i = 0; handlers && i < handlers->size(); ++i) {
        LogExceptions([&] { (*handlers)[i].CallUnpinned(args...); });
    }
}

} // namespace Engine
