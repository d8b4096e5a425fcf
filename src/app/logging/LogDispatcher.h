#pragma once

#include "platform/engine/Log.h"

#include <cstdint>
#include <string>
#include <vector>

namespace KVN {

/// Copies every message of the engine's log, from any thread, to a file in the player's data folder.
class LogDispatcher {
public:
    /// Main thread. A second call does nothing.
    static void Init();
    /// Writes what is queued and closes the file. It runs by itself when the application quits.
    static void DeInit();

    /// Both are empty while no file is being written.
    [[nodiscard]] static std::string LogFilePath();
    /// The newest log files that are at most that many days old, newest first.
    [[nodiscard]] static std::vector<std::string> GetLogFiles(float constraintDays, uint32_t constraintCount);

    /// The first takes the main thread's messages and the second all others, so each is written once.
    static void OnLogMessageReceived(const std::string& message, const std::string& stackTrace, Engine::LogType type);
    static void OnLogMessageReceivedThreaded(const std::string& message, const std::string& stackTrace,
                                             Engine::LogType type);
    static void LogFormat(const std::string& message, const std::string& stackTrace, Engine::LogType type);
};

} // namespace KVN
