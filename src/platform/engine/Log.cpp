/*
 * Filters messages by severity, adds a stack where the kind asks for one, and hands them to the
 * console and the listeners. Write and both forms of Exception end in Publish, which writes to
 * standard error first and then raises the events on the calling thread. The settings are atomics,
 * so they can change while other threads log.
 */
#include "platform/engine/Log.h"

#include "base/ScopeExit.h"
#include "base/TypeName.h"
#include "base/async/Threads.h"
#include "base/text/Escape.h"
#include "base/text/Regex.h"

#include <fmt/format.h>

#include <array>
#include <atomic>
#include <cstdio>

namespace Engine {
namespace {

// Severity is apart from the position in the table: Error comes first in LogType, yet outranks
// Assert and Warning.
struct Kind {
    std::string_view Name;
    int Severity;
    std::atomic<bool> WithStack;
};

/// In the order of LogType.
constinit std::array<Kind, 5> s_Kinds{
    {{"Error", 3, true}, {"Assert", 2, true}, {"Warning", 1, false}, {"Log", 0, false}, {"Exception", 4, true}}};
std::atomic<int> s_MinimumSeverity = 0;
std::atomic<bool> s_ToConsole = true;
thread_local bool s_InListener = false;

Kind& KindOf(LogType type) {
    return s_Kinds[static_cast<size_t>(type)];
}

void WriteToConsole(LogType type, const std::string& message, const std::string& stack) {
    // A stack under every error line buries the terminal; the listeners, and with them the log file, keep it all.
    const std::string_view shown = type == LogType::Exception ? std::string_view(stack) : std::string_view();
    // Messages carry what peers sent (a GM answer, a neighbour's datagram): escaped, lest they drive the terminal.
    const std::string text = fmt::format("[{}] {}\n{}{}", ToString(type), Base::EscapedLines(message), shown,
                                         shown.empty() || shown.ends_with('\n') ? "" : "\n");
    std::fwrite(text.data(), 1, text.size(), stderr);
}

void Publish(LogType type, const std::string& message, const std::string& stack) {
    if (s_ToConsole) {
        WriteToConsole(type, message, stack);
    }
    // A message logged by a listener has reached the console by now and stops here, or a listener
    // that logs would call itself without end. The return comes before the ScopeExit exists, so
    // the outer call alone clears the flag.
    if (std::exchange(s_InListener, true)) {
        return;
    }
    const Base::ScopeExit leave([] { s_InListener = false; });
    if (Base::MainThread::IsCurrent()) {
        RaiseLogged(Log::MessageReceived, message, stack, type);
    }
    RaiseLogged(Log::MessageReceivedThreaded, message, stack, type);
}

// The initializers of these two run for their side effect: they route unhandled exceptions and the
// regex reports into the log during static initialization.
[[maybe_unused]] const bool s_SinkInstalled = (Base::SetUnhandledSink(&Log::Exception), true);
[[maybe_unused]] const bool s_RegexReporterInstalled = (Base::Regex::SetGivenUpReporter(&Log::Warning), true);

} // namespace

std::string_view ToString(LogType type) noexcept {
    return KindOf(type).Name;
}

void Log::Write(LogType type, std::string_view message) {
    const Kind& kind = KindOf(type);
    // Tested first, so that a dropped message costs neither a copy nor a stack capture.
    if (kind.Severity >= s_MinimumSeverity) {
        Publish(type, std::string(message), kind.WithStack ? Base::CurrentStackTrace(1) : std::string());
    }
}

void Log::Exception(const std::exception& error) {
    const auto* ours = dynamic_cast<const Base::Exception*>(&error);
    // Other exceptions carry no stack of their own and are logged without one.
    const bool withStack = ours != nullptr && KindOf(LogType::Exception).WithStack;
    Publish(LogType::Exception, Base::ShortTypeName(typeid(error)) + ": " + error.what(),
            withStack ? ours->StackTrace() : std::string());
}

void Log::Exception(const std::exception_ptr& error) {
    try {
        // A null pointer logs nothing.
        if (error) {
            std::rethrow_exception(error);
        }
    } catch (const std::exception& known) {
        Exception(known);
    } catch (...) {
        // Something not derived from std::exception goes through Write, so a stack shown with it
        // is the one of this call, not of the throw.
        Write(LogType::Exception, Base::Describe(error));
    }
}

void Log::SetStackTraceEnabled(LogType type, bool enabled) noexcept {
    KindOf(type).WithStack = enabled;
}

void Log::SetMinimumLevel(LogType type) noexcept {
    s_MinimumSeverity = KindOf(type).Severity;
}

void Log::SetConsoleEnabled(bool enabled) noexcept {
    s_ToConsole = enabled;
}

} // namespace Engine
