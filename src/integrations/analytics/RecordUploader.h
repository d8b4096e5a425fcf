#pragma once

#include "base/Bytes.h"
#include "base/async/Task.h"
#include "net/proto/IMessage.h"
#include "sdk/core/runtime/RunState.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace KVN {

class WorkerLane;

/// The queue, disk cache and retries of an uploader; a subclass sends one record. Main thread, but for the sending that
/// Lane() moves to a worker, and for the whole run.
///
/// A record that finds no free request waits in memory. One that fails is written to a file and joins the generation
/// of its attempt; after the last it waits on disk for the next run. Once a second the first of the queue and of each
/// generation is sent, as far as requests are free.
class RecordUploader {
public:
    static constexpr size_t MaxRunningRequests = 3;
    static constexpr size_t Generations = 3;
    /// In the queue and the generations together.
    static constexpr size_t MaxHeldRecords = 500;

    RecordUploader(const RecordUploader&) = delete;
    /// Ends the run for every request still under way, and takes its once-a-second update off the registry, since
    /// that refers to it.
    virtual ~RecordUploader();

    /// Takes over what earlier runs left in the folder, and begins to re-send. Only the first call does so.
    void Start(std::string folder, const std::string& listener);
    /// Both names become part of a file name and perhaps of a URL, so one that could change either is refused. After
    /// KeepUnanswered, as objects are destroyed at the quit, the record goes straight to a file for the next run.
    void Trace(std::string key, std::string parameter, MessagePtr message);

    /// Writes every record that waits in memory or is being sent to a file, as if its send had failed: what the process
    /// would lose if it ended now. Called as the application quits. Main thread.
    void KeepUnanswered();

    /// Whether no record waits in memory or is being sent: what would be lost if the process ended now. Main thread.
    [[nodiscard]] bool Idle() const noexcept { return m_Requests->Running == 0 && m_Queue.empty(); }
    /// Whether a record is being sent, its answer still to come. Main thread.
    [[nodiscard]] bool Sending() const noexcept { return m_Requests->Running != 0; }

    [[nodiscard]] bool Debug() const noexcept { return m_Debug.load(std::memory_order_relaxed); }
    void SetDebug(bool debug) noexcept { m_Debug.store(debug, std::memory_order_relaxed); }

protected:
    struct Upload {
        int64_t Id = 0;
        /// The partition key or the logstore.
        std::string Key;
        std::string Parameter;
        MessagePtr Message;
        /// The file that it was read from, if any.
        std::string FileName;
        size_t Attempt = 0;
    };

    /// The label begins the uploader's file names, preference key and log lines.
    explicit RecordUploader(std::string label);

    /// Sends one record and tells whether it was delivered. The upload outlives the task, and nothing else touches it
    /// meanwhile. Called on a worker of Lane() when there is one, else on the main thread.
    using Sender = std::function<Base::Task<bool>(const Upload& upload)>;
    /// Made on the main thread for each request. It holds all that it needs and nothing of the uploader, which a quit
    /// may destroy while the request waits for a worker or for its answer.
    [[nodiscard]] virtual Sender MakeSender() = 0;
    /// Where the records are sent from; none for the main thread.
    [[nodiscard]] virtual WorkerLane* Lane() noexcept { return nullptr; }

    /// Any thread.
    [[nodiscard]] static Base::Bytes Encode(const IMessage& message);

private:
    /// Orders files from the oldest.
    using FileKey = std::pair<int64_t, std::string>;

    void LoadCache();
    void Deploy();
    Base::Task<> Put(Upload upload);
    /// What a request needs of its uploader once it has left the main thread: the request holds it, so that one the
    /// quit's end of the uploader overtakes finds the run ended, never freed members.
    struct Requests {
        /// Ended as the uploader goes: from then on a request leaves everything to the next run.
        NYX::RunTicket Run;
        /// The records from memory that are being sent, each with the file that a quit wrote for it, if any. A worker
        /// that has the answer takes its record out. Under the run's lock.
        std::map<const Upload*, std::string> Unanswered;
        /// Only the main thread adds to it, but a worker may end a request that was delivered.
        std::atomic<size_t> Running = 0;
    };

    /// Ends the record's wait for its answer; returns the file that a quit wrote for it meanwhile, if any. Under the
    /// lock.
    static std::string TakeUnanswered(Requests& requests, const Upload& upload);
    void PutCached(const std::string& fileName, size_t attempt);
    void KeepForRetry(const Upload& upload);
    /// The name of the record's file, its own or a new one.
    [[nodiscard]] std::string FileNameOf(const Upload& upload) const;
    /// Writes the record's file unless it exists; returns its name.
    std::string WriteFile(const Upload& upload);
    /// As WriteFile, for the quit, after which no retry of its own comes: a file that the disk refuses is held with the
    /// application's other kept writes, which land once there is room, and is still the record's.
    std::string KeepAtQuit(const Upload& upload);
    void MakeRoom();
    void EvictFiles(size_t limit);
    void Hold(const std::string& fileName, size_t generation);
    bool DeleteFile(const std::string& fileName) const;

    [[nodiscard]] size_t HeldCount() const noexcept;
    [[nodiscard]] bool HasFreeRequest() const noexcept { return m_Requests->Running < MaxRunningRequests; }
    [[nodiscard]] std::string PathOf(const std::string& fileName) const { return m_Folder + "/" + fileName; }
    [[nodiscard]] std::vector<std::string> NameParts(std::string_view fileName) const;
    [[nodiscard]] FileKey KeyOf(const std::string& fileName) const;

    const std::string m_Label;
    const std::string m_Prefix;
    const std::string m_IdKey;
    std::string m_Folder;
    /// The name its update is registered under, once started.
    std::string m_Listener;
    std::atomic<bool> m_Debug = false;
    /// Set once KeepUnanswered has run: from then on records go straight to files.
    bool m_Quit = false;
    int64_t m_RecordId = 0;
    std::deque<Upload> m_Queue;
    std::array<std::deque<std::string>, Generations> m_Generations;
    /// Every file that is not being sent, with its generation; `Generations` for one that waits for the next run.
    std::map<FileKey, size_t> m_Files;
    /// Shared with the requests under way: one tells by it whether the uploader that sent it is still the run's.
    const std::shared_ptr<Requests> m_Requests = std::make_shared<Requests>();
};

} // namespace KVN
