#pragma once

#include <string>

namespace Sample {

/// GM commands in a debug run, sent as the developer tools' expressions send them: `Sample.GM.Send("additem 1001 5")`,
/// then, once the service has answered, `Sample.GM.Answer`. They go to the GM web service that the settings record
/// `KelvoGMAPISettings` names for the current environment, as the character that logged in.
struct GM {
    /// Gives the framework the player and the web service. Main thread.
    static void Start();
    /// Runs the command line without waiting for its answer.
    static void Send(const std::string& command);
    /// The last answer: the service's text, or "error: " and the reason; empty before any answer.
    [[nodiscard]] static std::string Answer();
};

} // namespace Sample
