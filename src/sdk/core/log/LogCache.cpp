#include "sdk/core/log/LogCache.h"

#include "base/codec/Compression.h"
#include "base/io/File.h"
#include "base/io/KeptFile.h"
#include "base/io/Path.h"
#include "base/io/Stream.h"
#include "base/text/Parse.h"
#include "base/text/Strings.h"
#include "platform/engine/Application.h"
#include "platform/engine/KeptWrites.h"
#include "platform/engine/PeriodicTimer.h"
#include "platform/engine/Preferences.h"
#include "sdk/core/log/LogUtil.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iostream>

namespace NYX {
namespace {

std::atomic<bool> s_Exists = false;
/// Set by Reopen: the next use makes the cache afresh.
std::atomic<bool> s_Stale = false;

using Base::DateTime;

constexpr size_t DateLength = 8;
constexpr int MaxDays = 5;
constexpr int MaxAutoFlushSeconds = 60;

/// Of a name such as "log_20240501.log".
DateTime DateInName(std::string_view name) {
    constexpr size_t DateStart = 4;
    return LogCache::ParseDay(name.substr(std::min(DateStart, name.size()), DateLength));
}

// The log cannot report its own failures to itself.
void PrintFailure(const std::string& what, const std::exception& error) {
    std::cout << what + ": " + error.what() + "\n";
}

std::vector<std::string> ServedUploads() {
    return Base::Split(Engine::Preferences::GetString(LogCache::CACHE_UPLOAD_TAG_KEY), ',');
}

/// For a lock that is held for one short copy. Keeping off it for a moment costs far less than sleeping and being
/// woken, and than polling, which pulls the lock's memory away from the thread that holds it.
std::unique_lock<std::mutex> LockBriefly(std::mutex& mutex) {
    using namespace std::chrono;
    constexpr microseconds LongestPause(32);
    for (microseconds pause(2); pause <= LongestPause; pause *= 2) {
        if (mutex.try_lock()) {
            return {mutex, std::adopt_lock};
        }
        const auto until = steady_clock::now() + pause;
        while (steady_clock::now() < until) {
        }
    }
    return std::unique_lock(mutex);
}

void GiveUpOnFullFile() {
    LogUtil::SetCollectLogEnable(false);
    NYX_LOG("Log cache file size is too large, not write now.");
}

} // namespace

Base::Immortal<LogCache>& LogCache::Stored() {
    static Base::Immortal<LogCache> s_Instance;
    return s_Instance;
}

LogCache& LogCache::Instance() {
    Base::Immortal<LogCache>& stored = Stored();
    if (s_Stale) {
        static Base::Immortal<std::mutex> s_Renewing;
        const std::lock_guard lock(*s_Renewing);
        if (s_Stale) {
            stored->~LogCache();
            new (&*stored) LogCache();
            s_Stale = false;
        }
    }
    if (!s_Exists) {
        s_Exists = true;
    }
    return *stored;
}

void LogCache::Reopen() {
    if (s_Exists.exchange(false)) {
        s_Stale = true;
    }
}

LogCache* LogCache::Existing() noexcept {
    return s_Exists ? &Instance() : nullptr;
}

LogCache::LogCache()
    : m_Folder(Engine::Application::PersistentDataPath() + "/nyx/log"), m_CachePath(GetCachePath(DateTime::UtcNow())),
      m_Buffer(MAX_CACHE_SIZE), m_LastFlushTime(DateTime::UtcNow()) {
    CheckExpiredLog();
}

void LogCache::WriteLog(std::string_view log) {
    if (TryAppend(log)) {
        return;
    }
    std::unique_lock file(m_FileMutex);
    // The flush that held the lock may have made room, and other threads may take the room that this one makes.
    Outcome outcome = Outcome::Emptied;
    while (outcome == Outcome::Emptied && !TryAppend(log)) {
        outcome = WriteBuffer(false);
        if (log.size() > MAX_CACHE_SIZE) {
            break;
        }
    }
    file.unlock();
    if (outcome == Outcome::FileFull) {
        GiveUpOnFullFile();
    }
}

bool LogCache::TryAppend(std::string_view log) {
    const std::unique_lock lock = LockBriefly(m_Mutex);
    if (log.size() > MAX_CACHE_SIZE - m_Size) {
        return false;
    }
    std::ranges::copy(Base::AsBytes(log), m_Buffer.data() + m_Size);
    m_Size += log.size();
    return true;
}

Base::Task<> LogCache::Flush() {
    return Base::RunOnThreadPool([this] { FlushAndWait(); });
}

void LogCache::FlushAndWait() {
    std::unique_lock file(m_FileMutex);
    const Outcome outcome = WriteBuffer(true);
    file.unlock();
    if (outcome == Outcome::FileFull) {
        GiveUpOnFullFile();
    }
}

Engine::PeriodicTimer& LogCache::RetryTimer() {
    // Ticks while lines that the disk refused wait in the buffer.
    static Base::Immortal<Engine::PeriodicTimer> s_Timer(std::chrono::seconds(Engine::KeptWrites::RetrySeconds),
                                                         [] { RetryRefused(); });
    return *s_Timer;
}

void LogCache::RetryRefused() {
    LogCache* cache = Existing();
    if (!cache) {
        RetryTimer().Stop();
        return;
    }
    cache->FlushAndWait();
}

void LogCache::FlushIfNeeded() {
    if (!LogUtil::GetCollectLogEnable()) {
        return;
    }
    std::unique_lock lock(m_Mutex);
    const bool due =
        (DateTime::UtcNow() - m_LastFlushTime).TotalSeconds() > MaxAutoFlushSeconds || m_Size >= MAX_CACHE_SIZE;
    if (due && !std::exchange(m_FlushQueued, true)) {
        lock.unlock();
        Flush().Forget();
    }
}

LogCache::Outcome LogCache::WriteBuffer(bool sync) {
    std::unique_lock lock(m_Mutex);
    const size_t size = m_Size;
    Outcome outcome = Outcome::Kept;
    if (LogUtil::GetCollectLogEnable()) {
        lock.unlock();
        outcome = size == 0 ? Outcome::Emptied : AppendToFile({m_Buffer.data(), size}, sync);
        lock.lock();
        m_LastFlushTime = DateTime::UtcNow();
    }
    if (outcome == Outcome::Emptied) {
        m_Size -= size;
        std::memmove(m_Buffer.data(), m_Buffer.data() + size, m_Size);
    }
    m_FlushQueued = false;
    // Every flush holds m_FileMutex, so the last one decides: the retries run while its lines were refused.
    if (outcome == Outcome::Refused) {
        RetryTimer().Start();
    } else {
        RetryTimer().Stop();
    }
    return outcome;
}

LogCache::Outcome LogCache::AppendToFile(Base::ByteView lines, bool sync) const {
    try {
        // A folder in the cache's place, or rights taken from its owner, would refuse every line for ever.
        Base::FileStream file = Base::KeptFile::OpenToAppend(m_CachePath);
        const int64_t length = file.Length();
        if (length + std::ssize(lines) > MAX_FILE_CACHE_SIZE) {
            return Outcome::FileFull;
        }
        try {
            file.Write(lines);
            if (sync) {
                file.Sync();
            }
        } catch (const Base::IOException&) {
            file.SetLength(length); // The next flush writes all of these lines again.
            throw;
        }
        return Outcome::Emptied;
    } catch (const Base::IOException& error) {
        PrintFailure("Write cache file failed", error);
        return Outcome::Refused;
    }
}

void LogCache::CheckExpiredLog() {
    const auto attempt = [](const std::string& path, const auto& work) {
        try {
            work();
        } catch (const Base::Exception& error) {
            PrintFailure("CheckExpiredLog remove cache failed,path is " + path, error);
        }
    };
    attempt(m_Folder, [&] {
        (void)Base::KeptFile::MakeFolder(m_Folder);
        for (const std::string& path : Base::Directory::Files(m_Folder)) {
            attempt(path, [&] {
                if ((DateTime::UtcNow() - DateInName(Base::Path::FileName(path))).TotalDays() > MaxDays) {
                    Base::File::Delete(path);
                }
            });
        }
    });
}

void LogCache::ClearAllLog() {
    try {
        const std::lock_guard file(m_FileMutex);
        Base::Directory::Delete(m_Folder);
    } catch (const Base::IOException& error) {
        NYX_LOG("ClearAllLog remove cache failed,path is {0}: {1}", m_Folder, error.Message());
    }
}

DateTime LogCache::ParseDay(std::string_view text) {
    if (text.size() != DateLength || !std::ranges::all_of(text, Base::IsAsciiDigit)) {
        throw Base::FormatException("The day of a log file is not written as yyyyMMdd.");
    }
    return {Base::Parse<int>(text.substr(0, 4)), Base::Parse<int>(text.substr(4, 2)), Base::Parse<int>(text.substr(6))};
}

std::string LogCache::GetCachePath(DateTime dateTime) const {
    return Base::Format("{0}/log_{1:yyyyMMdd}.log", m_Folder, dateTime);
}

std::string LogCache::GetCacheZipPath(DateTime dateTime) const {
    return Base::Path::ChangeExtension(GetCachePath(dateTime), ".zip");
}

Base::Bytes LogCache::GetCacheLogData(DateTime dateTime) const {
    try {
        return Base::KeptFile::Read(GetCachePath(dateTime)).value_or(Base::Bytes());
    } catch (const Base::IOException&) {
        return {};
    }
}

bool LogCache::DeleteCacheLog(DateTime dateTime) {
    try {
        Base::File::Delete(GetCacheZipPath(dateTime));
        return true;
    } catch (const Base::IOException&) {
        return false;
    }
}

Base::Task<std::string> LogCache::CompressLog(std::string path) {
    if (!Base::File::Exists(path)) {
        co_return std::string();
    }
    co_return co_await CompressFile(path, Base::Path::ChangeExtension(path, ".zip"));
}

Base::Task<std::string> LogCache::CompressFile(std::string inputFile, std::string outputFile) {
    return Base::RunOnThreadPool([this, input = std::move(inputFile), output = std::move(outputFile)] {
        std::unique_lock file(m_FileMutex); // Today's file is never read in the middle of a flush.
        const Base::Bytes text = Base::KeptFile::Read(input).value_or(Base::Bytes());
        file.unlock();
        Base::KeptFile::Write(output, Base::Deflate(text, Base::DeflateFormat::Gzip));
        return output;
    });
}

void LogCache::TagUploadTask(std::string_view id) {
    const std::lock_guard lock(m_UploadTagMutex);
    std::vector<std::string> served = ServedUploads();
    if (std::ranges::count(served, id) == 0) {
        served.emplace_back(id);
    }
    Engine::Preferences::SetString(CACHE_UPLOAD_TAG_KEY, Base::Join(",", served));
    Engine::Preferences::Save();
}

bool LogCache::GetIsUploaded(std::string_view id) const {
    return std::ranges::count(ServedUploads(), id) != 0;
}

} // namespace NYX
