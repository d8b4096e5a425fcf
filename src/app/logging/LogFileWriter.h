#pragma once

#include "base/async/BlockingQueue.h"
#include "base/async/Cancellation.h"
#include "base/io/Stream.h"
#include "core/settings/ProjectSettings.h"

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace KVN {

class LogFileSettings final : public Settings::KVNProjectSetting<LogFileSettings> {
public:
    static constexpr int32_t DefaultExpirationDelay = 7;

    /// The days for which a log file is kept.
    int32_t expirationDelay = DefaultExpirationDelay;
};

/// This launch's log file, written by a thread of its own so that nobody who logs waits for the disk.
class LogFileWriter {
public:
    /// Records that the disk refuses, or that wait for a file it would not make, are held up to this many bytes (the
    /// oldest go beyond it, and the file says how many), and tried again no more often than this until it takes them.
    static constexpr size_t MaxHeldBytes = 4 << 20;
    static constexpr int RetrySeconds = 1;

    /// Opens the file. When the disk refuses, it logs an error, and the writer makes the file once it can.
    LogFileWriter();
    ~LogFileWriter() { Release(); }

    /// Ends with a slash.
    [[nodiscard]] static std::string LogFileDirectory();
    [[nodiscard]] const std::string& FilePath() const noexcept { return m_FilePath; }
    [[nodiscard]] bool IsRunning() const noexcept { return m_Writer.joinable(); }

    /// Starts the writing, and the deletion of expired files.
    void Start();
    /// Takes no more records, waits until those queued are written, and calls off the deletion of expired files. Those
    /// that the disk still refuses then are lost, and the engine's log says how many.
    void Stop();
    /// Stops and closes the file.
    void Release();

    /// Queues one record. Any thread.
    void Write(std::string msg);

    /// The log files that are at most that many days old, newest first: all of them, or up to a count.
    [[nodiscard]] static std::vector<std::string> GetLogFiles(float constraintDays);
    [[nodiscard]] static std::vector<std::string> GetLogFiles(float constraintDays, uint32_t constraintCount);

private:
    /// Makes the folder and opens the file, or throws.
    void Open();
    void Perform();
    void ClearExpiredLogFiles();

    std::string m_FilePath;
    std::unique_ptr<Base::FileStream> m_FileStream;
    Base::BlockingQueue<std::string> m_WritingLogs;
    std::thread m_Writer;
    /// Calls off the deletion of expired files, which runs on a pool thread: a launch that never releases its writer
    /// must not leave a finished thread unjoined, and a busy pool must not hold up the quit.
    Base::CancellationSource m_TokenSource;
};

} // namespace KVN
