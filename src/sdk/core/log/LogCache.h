#pragma once

#include "base/Bytes.h"
#include "base/Immortal.h"
#include "base/async/Task.h"
#include "base/time/DateTime.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace Engine {
class PeriodicTimer;
}

namespace NYX {

/// Buffers collected log lines and appends them to the file of the UTC day on which it was first used. Any thread.
class LogCache {
public:
    static constexpr size_t MAX_CACHE_SIZE = 1 << 20;
    /// Collect logging switches itself off rather than let a day file pass this size.
    static constexpr int64_t MAX_FILE_CACHE_SIZE = 50 << 20;
    static constexpr const char* CACHE_UPLOAD_TAG_KEY = "NYX_LOGCACHE_UPLOAD_TAG_KEY";

    [[nodiscard]] static LogCache& Instance();
    /// Null until the first call of Instance.
    [[nodiscard]] static LogCache* Existing() noexcept;
    /// Drops what is buffered; the next use starts again, in the persistent folder and on the day of then, as in a new
    /// process. Nothing may use the cache meanwhile.
    static void Reopen();

    /// Waits for storage only when the buffer is full. The line is dropped if no room can be made for it.
    void WriteLog(std::string_view log);
    /// Writes the buffer on a pool thread. Lines that cannot be written stay buffered; those that the disk refused are
    /// tried again every two seconds of the engine's clock until they land, so that a kill once there is space again
    /// does not lose them.
    Base::Task<> Flush();
    /// As Flush, on the calling thread.
    void FlushAndWait();
    /// Starts a flush a minute after the last one, or when the buffer is full.
    void FlushIfNeeded();

    /// Deletes the files of more than five days ago.
    void CheckExpiredLog();
    void ClearAllLog();

    /// Reads "yyyyMMdd"; throws for any other text.
    [[nodiscard]] static Base::DateTime ParseDay(std::string_view text);
    [[nodiscard]] std::string GetCachePath(Base::DateTime dateTime) const;
    /// Despite its extension, that file is a gzip stream.
    [[nodiscard]] std::string GetCacheZipPath(Base::DateTime dateTime) const;
    /// Empty when the file cannot be read.
    [[nodiscard]] Base::Bytes GetCacheLogData(Base::DateTime dateTime) const;
    /// Deletes the day's compressed file, if any; false when that failed.
    bool DeleteCacheLog(Base::DateTime dateTime);

    /// Compresses the file to a ".zip" beside it and answers that path; empty when there is no such file.
    Base::Task<std::string> CompressLog(std::string path);
    Base::Task<std::string> CompressFile(std::string inputFile, std::string outputFile);

    /// Remembers an upload request as served.
    void TagUploadTask(std::string_view id);
    [[nodiscard]] bool GetIsUploaded(std::string_view id) const;

private:
    friend class Base::Immortal<LogCache>;
    LogCache();
    static Base::Immortal<LogCache>& Stored();

    /// Refused: the disk refused the lines (no space, no rights), which stay buffered and are tried again.
    enum class Outcome { Emptied, Kept, Refused, FileFull };
    /// The retries of lines the disk refused: ticks until a flush is not refused.
    static Engine::PeriodicTimer& RetryTimer();
    static void RetryRefused();

    bool TryAppend(std::string_view log);
    /// The caller holds m_FileMutex.
    Outcome WriteBuffer(bool sync);
    Outcome AppendToFile(Base::ByteView lines, bool sync) const;

    const std::string m_Folder;
    const std::string m_CachePath;

    // Held for a whole flush, and taken before m_Mutex. Appends go on meanwhile, behind the bytes being written.
    std::mutex m_FileMutex;
    std::mutex m_Mutex;
    Base::Bytes m_Buffer;
    size_t m_Size = 0;
    Base::DateTime m_LastFlushTime;
    bool m_FlushQueued = false;

    std::mutex m_UploadTagMutex;
};

} // namespace NYX
