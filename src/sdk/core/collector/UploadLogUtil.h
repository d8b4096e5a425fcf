#pragma once

#include "base/Immortal.h"
#include "base/Renewable.h"
#include "base/Value.h"
#include "base/async/Task.h"
#include "platform/engine/Guarded.h"
#include "sdk/core/TextMap.h"
#include "sdk/core/collector/ReportActions.h"
#include "sdk/core/runtime/RunState.h"

#include <atomic>
#include <deque>
#include <memory>
#include <optional>
#include <string>

namespace NYX {

/// Reports the SDK's steps to the collector: singly and at once, or queued as key steps. Secrets in messages and
/// extensions are masked. Nothing here throws or tells of its outcome. Any thread.
class UploadLogUtil : public ReportActions {
public:
    using Extension = std::optional<std::string>;

    static constexpr size_t MaxUploadLOGCount = 5;

    [[nodiscard]] static UploadLogUtil& Instance();
    /// Names this run in every key step.
    [[nodiscard]] static const std::string& TraceId();

    // Set from the server's switches. What is reported while they are off is dropped.
    std::atomic<bool> IsEnableLog = false;
    std::atomic<bool> IsEnableBatchLog = false;

    void UploadCallback(const std::string& action, const std::string& code, const std::string& msg,
                        const std::string& platform = {}, const Extension& extensionParam = {});
    /// The message comes before the code here.
    void UploadApiInvoke(const std::string& action, const std::string& msg, const std::string& code = {},
                         const std::string& platform = {}, const Extension& extensionParam = {});
    void UploadCallbackIgnoreEnableLogSwitch(const std::string& action, const std::string& code, const std::string& msg,
                                             const std::string& platform = {}, const Extension& extensionParam = {});
    /// Follows a remote switch of its own.
    void UploadTranslationError(const std::string& code, const std::string& msg);

    void UploadKeyLogs(const std::string& action, const std::string& msg, const std::string& platform = {},
                       const Extension& extensionParam = {});
    void SaveBatchLog(const std::string& action, const std::string& msg, const std::string& extension);
    /// Ends when the batch has been handed over. Key steps stay queued until the collector has confirmed them.
    Base::Task<> UploadBatchLogsToServerIfNeed();
    void OnBackgroundChanged(const Base::ValueList& objects);

private:
    friend class Base::Renewable<UploadLogUtil>;
    UploadLogUtil();
    ~UploadLogUtil();

    void Upload(const char* logType, const std::string& action, const std::string& code, const std::string& msg,
                const std::string& platform, const Extension& extensionParam);
    /// The key steps and the state of their upload, apart from the run's object: a batch's job waits for a pool
    /// thread and may run after the quit that ended its run, and then finds `Ended` set instead of reading freed
    /// memory.
    struct Batches {
        Engine::Guarded<std::deque<TextMap>> Queue;
        std::atomic<bool> Uploading = false;
        /// Held by a batch's job from its look at the run until its request is under way, and by the run's end: a batch
        /// is sent for a run that is the process's, or not at all.
        RunTicket Run;
    };

    static void SendBatch(const std::shared_ptr<Batches>& batches);
    /// Under the run's lock, while it stands: starts the request of the next batch unless one is under way.
    static void StartBatch(const std::shared_ptr<Batches>& batches);
    static void OnBatchFinished(const std::shared_ptr<Batches>& batches, size_t count, bool delivered,
                                const std::optional<std::string>& content);
    [[nodiscard]] size_t QueueLength() const;

    std::shared_ptr<Batches> m_Batches = std::make_shared<Batches>();
};

} // namespace NYX
