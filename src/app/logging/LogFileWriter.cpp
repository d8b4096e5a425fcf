#include "app/logging/LogFileWriter.h"

#include "base/async/Threads.h"
#include "base/io/File.h"
#include "base/io/KeptFile.h"
#include "base/io/Path.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <optional>

namespace KVN {
namespace {

using Base::DateTime;

struct LogFile {
    std::string Path;
    double AgeInDays;
};

/// The local time in "log-yyyyMMddHHmmss.txt".
std::optional<DateTime> TimeInName(const std::string& path) {
    const std::string stamp = Base::Path::FileNameWithoutExtension(path).substr(std::string_view("log-").size());
    if (stamp.size() != std::string_view("yyyyMMddHHmmss").size()) {
        return std::nullopt;
    }
    const auto two = [&](size_t at) { return stamp.substr(at, 2); };
    return DateTime::TryParse(
        Base::Format("{0}{1}-{2}-{3} {4}:{5}:{6}", two(0), two(2), two(4), two(6), two(8), two(10), two(12)));
}

// A file system without creation times reports the last write, and then the name knows better.
DateTime CreationTime(const std::string& path) {
    const DateTime reported = Base::File::CreationTime(path);
    const std::optional<DateTime> named = TimeInName(path);
    return named ? std::min(reported, named->ToUniversalTime()) : reported;
}

/// A folder that cannot be read lists no file: the logs are for support, and no start may stop for them.
std::vector<LogFile> ListLogFiles(const std::string& folder) {
    std::vector<LogFile> files;
    if (!Base::Directory::Exists(folder)) {
        return files;
    }
    std::vector<std::string> paths;
    try {
        paths = Base::Directory::Files(folder, "log-*.txt");
    } catch (const Base::IOException& error) {
        Engine::Log::Warning("The log files cannot be listed: " + error.Message());
        return files;
    }
    const DateTime now = DateTime::UtcNow();
    for (const std::string& path : paths) {
        try {
            files.push_back({path, (now - CreationTime(path)).TotalDays()});
        } catch (const Base::FileNotFoundException&) {
            // It expired since the folder was read.
        }
    }
    return files;
}

void DeleteExpired(const std::string& folder, int32_t days, const std::string& inUse,
                   const Base::CancellationToken& cancel) {
    for (const LogFile& file : ListLogFiles(folder)) {
        if (cancel.IsCancellationRequested()) {
            return;
        }
        if (file.AgeInDays > days && file.Path != inUse) {
            Base::File::Delete(file.Path);
            KVN_LOG_IN("ClearExpiredLogFiles", "Delete expired log file: " + file.Path);
        }
    }
}

} // namespace

LogFileWriter::LogFileWriter()
    : m_FilePath(LogFileDirectory() + Base::Format("log-{0:yyyyMMddHHmmss}.txt", DateTime::Now())) {
    try {
        Open();
    } catch (const Base::Exception& error) {
        // The writer tries again as the records come, and holds them meanwhile: the launch's file is made late, with
        // the name of its start, once the disk has space.
        Engine::Log::Error(error.Message());
    }
}

void LogFileWriter::Open() {
    // The folder is the game's own: what stands in its place is set aside, and rights taken from it given back.
    (void)Base::KeptFile::MakeFolder(LogFileDirectory());
    Base::KeptFile::MendRights(m_FilePath);
    // Appending, because a launch in the same second has the same name.
    m_FileStream = std::make_unique<Base::FileStream>(m_FilePath, Base::FileMode::Append);
}

std::string LogFileWriter::LogFileDirectory() {
    return Engine::Application::PersistentDataPath() + "/log/";
}

void LogFileWriter::Start() {
    if (!IsRunning()) {
        m_Writer = std::thread(Base::ThreadBody([this] { Perform(); }));
        ClearExpiredLogFiles();
        Engine::Log::Info("Log file writer start: " + m_FilePath);
    }
}

void LogFileWriter::Stop() {
    m_TokenSource.Cancel();
    m_WritingLogs.Close();
    if (m_Writer.joinable()) {
        m_Writer.join();
    }
}

void LogFileWriter::Release() {
    Stop();
    m_FileStream.reset();
}

void LogFileWriter::Write(std::string msg) {
    m_WritingLogs.Push(std::move(msg));
}

std::vector<std::string> LogFileWriter::GetLogFiles(float constraintDays) {
    return GetLogFiles(constraintDays, UINT32_MAX);
}

std::vector<std::string> LogFileWriter::GetLogFiles(float constraintDays, uint32_t constraintCount) {
    std::vector<LogFile> files = ListLogFiles(LogFileDirectory());
    std::ranges::sort(files, {}, &LogFile::AgeInDays);
    std::vector<std::string> paths;
    for (LogFile& file : files) {
        if (file.AgeInDays <= constraintDays && paths.size() < constraintCount) {
            paths.push_back(std::move(file.Path));
        }
    }
    return paths;
}

void LogFileWriter::Perform() {
    using Clock = std::chrono::steady_clock;
    // Records the disk refused (a full disk, or a file it would not make), kept in order and tried again until it takes
    // them. Bounded: beyond the bound the oldest go, and the file says how many before the first one kept.
    std::deque<std::string> held;
    size_t heldBytes = 0;
    size_t dropped = 0;
    // A refusal waits a while before the next try, however fast the records come.
    bool refused = !m_FileStream;
    Clock::time_point retryAt = Clock::now() + std::chrono::seconds(RetrySeconds);
    int64_t landed = -1;
    std::string refusal;
    const auto hold = [&](std::string record) {
        record += '\n';
        if (record.size() > MaxHeldBytes) {
            ++dropped;
            return;
        }
        while (heldBytes + record.size() > MaxHeldBytes) {
            heldBytes -= held.front().size();
            held.pop_front();
            ++dropped;
        }
        heldBytes += record.size();
        held.push_back(std::move(record));
    };
    const auto land = [&](const std::string& text) {
        m_FileStream->Write(Base::AsBytes(text));
        landed += static_cast<int64_t>(text.size());
    };
    const auto writeHeld = [&] {
        try {
            if (!m_FileStream) {
                Open();
                landed = -1;
            }
            if (landed < 0) {
                landed = m_FileStream->Length();
            }
            if (dropped > 0) {
                land(Base::Format("[Warning][{0:yyyy-MM-dd HH:mm:ss:fff}]{1} log records were lost while the disk was "
                                  "full\n\n",
                                  DateTime::Now(), dropped));
                dropped = 0;
            }
            while (!held.empty()) {
                land(held.front());
                heldBytes -= held.front().size();
                held.pop_front();
            }
            refused = false;
        } catch (const Base::Exception& error) {
            // What a refused write left of its record goes, so that the record lands whole, once, when it is tried
            // again.
            if (m_FileStream) {
                try {
                    m_FileStream->SetLength(landed);
                } catch (const Base::Exception&) {
                    landed = -1;
                }
            }
            retryAt = Clock::now() + std::chrono::seconds(RetrySeconds);
            refusal = error.Message();
            if (!refused) {
                refused = true;
                Engine::Log::Error("The log file takes no more lines for now, they are held until it does: " +
                                   error.Message());
            }
        }
    };
    for (;;) {
        const bool waiting = !held.empty() || dropped > 0;
        std::optional<std::string> record =
            waiting
                ? m_WritingLogs.TryPop(std::max(std::chrono::ceil<std::chrono::milliseconds>(retryAt - Clock::now()),
                                                std::chrono::milliseconds(1)))
                : m_WritingLogs.Pop();
        if (!record && (!waiting || m_WritingLogs.IsClosed())) {
            break;
        }
        if (record) {
            hold(std::move(*record));
        }
        if (!refused || Clock::now() >= retryAt) {
            writeHeld();
        }
    }
    // The run ends: one last try of what is still held. What the disk refuses even then goes with the process, and its
    // own file cannot say so: the engine's other outputs do, as for the other kept files the quit could not write.
    if (!held.empty() || dropped > 0) {
        writeHeld();
    }
    if (!held.empty() || dropped > 0) {
        Engine::Log::Error(
            Base::Format("The disk still refuses writes of kept files as the game quits; {0} lines of the "
                         "log file {1} are lost: {2}",
                         held.size() + dropped, m_FilePath, refusal));
    }
}

void LogFileWriter::ClearExpiredLogFiles() {
    const auto settings = Settings::ProjectSettings::Get<LogFileSettings>();
    const int32_t days = settings ? settings->expirationDelay : LogFileSettings::DefaultExpirationDelay;
    // It holds no reference to the writer, so it may still be finishing a deletion when the writer has gone.
    Base::ThreadPool::Post([folder = LogFileDirectory(), days, inUse = m_FilePath, cancel = m_TokenSource.Token()] {
        Engine::LogExceptions([&] { DeleteExpired(folder, days, inUse, cancel); });
    });
}

} // namespace KVN
