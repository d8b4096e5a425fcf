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

LogFileWriter::LogFileWriter() {
    try {
        // The folder is the game's own: what stands in its place is set aside, and rights taken from it given back.
        (void)Base::KeptFile::MakeFolder(LogFileDirectory());
        m_FilePath = LogFileDirectory() + Base::Format("log-{0:yyyyMMddHHmmss}.txt", DateTime::Now());
        Base::KeptFile::MendRights(m_FilePath);
        // Appending, because a launch in the same second has the same name.
        m_FileStream = std::make_unique<Base::FileStream>(m_FilePath, Base::FileMode::Append);
    } catch (const Base::Exception& error) {
        m_WritingLogs.Close();
        Engine::Log::Error(error.Message());
    }
}

std::string LogFileWriter::LogFileDirectory() {
    return Engine::Application::PersistentDataPath() + "/log/";
}

void LogFileWriter::Start() {
    if (!m_FileStream) {
        Engine::Log::Error("Log file writer has not been initialized yet");
        return;
    }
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
    // Lines the disk refused (a full disk), kept in order and tried again until it takes them. Bounded: once the held
    // lines reach the bound, later ones are only counted, and the file says how many went missing.
    std::deque<std::string> held;
    size_t heldBytes = 0;
    size_t dropped = 0;
    bool refused = false;
    int64_t landed = -1;
    const auto writeHeld = [&] {
        try {
            if (landed < 0) {
                landed = m_FileStream->Length();
            }
            if (dropped > 0) {
                held.push_front(Base::Format("[Warning]{0} log lines were lost while the disk was full\n", dropped));
                heldBytes += held.front().size();
                dropped = 0;
            }
            while (!held.empty()) {
                m_FileStream->Write(Base::AsBytes(held.front()));
                landed += static_cast<int64_t>(held.front().size());
                heldBytes -= held.front().size();
                held.pop_front();
            }
            refused = false;
        } catch (const Base::Exception& error) {
            // What a refused write left of its line goes, so that the line lands whole, once, when it is tried again.
            try {
                m_FileStream->SetLength(landed);
            } catch (const Base::Exception&) {
                landed = -1;
            }
            if (!refused) {
                refused = true;
                Engine::Log::Error("The log file takes no more lines for now, they are held until it does: " +
                                   error.Message());
            }
        }
    };
    for (;;) {
        std::optional<std::string> record =
            held.empty() ? m_WritingLogs.Pop() : m_WritingLogs.TryPop(std::chrono::seconds(RetrySeconds));
        if (!record && (held.empty() || m_WritingLogs.IsClosed())) {
            break;
        }
        if (record) {
            *record += '\n';
            if (heldBytes + record->size() > MaxHeldBytes) {
                ++dropped;
            } else {
                heldBytes += record->size();
                held.push_back(std::move(*record));
            }
        }
        writeHeld();
    }
    // The run ends: one last try of what is still held.
    if (!held.empty() || dropped > 0) {
        writeHeld();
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
