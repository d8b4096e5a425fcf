/*
 * Reports SDK events to the collector in two ways. Single reports go out at once: they are built
 * from the current session, have secrets masked in their texts and are passed to
 * CollectorRequests. Key steps are queued instead, in a Batches object shared with the pool jobs
 * and callbacks, and are sent together when the queue is long enough, when the app enters the
 * background, or some seconds after a batch has finished. A step leaves the queue only after its
 * batch was delivered, and the Uploading flag keeps two batches from being under way at once.
 */
#include "sdk/core/collector/UploadLogUtil.h"

#include "base/crypto/Random.h"
#include "platform/engine/SystemInfo.h"
#include "sdk/core/SDKContext.h"
#include "sdk/core/SessionSnapshot.h"
#include "sdk/core/UnixTime.h"
#include "sdk/core/collector/CollectorRequests.h"
#include "sdk/core/foundation/BundleId.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/log/Secrets.h"
#include "sdk/core/names/NyxSwitch.h"
#include "sdk/core/runtime/NYXCoroutineMgr.h"
#include "sdk/core/runtime/NyxThreadMgr.h"
#include "sdk/core/runtime/RunState.h"

#include <algorithm>

namespace NYX {
namespace {

constexpr float FollowUpSeconds = 20;
constexpr const char* CallbackLogType = "UploadCallback";

/// `logType` may be null. Throws while the hub has no application parameters.
void SendReport(const char* logType, const std::string& action, const std::string& code, const std::string& msg,
                const std::string& platform, const UploadLogUtil::Extension& extension) {
    const auto session = SessionSnapshot::Current();
    if (!session->ClientId) {
        throw Base::NullReferenceException("The SDK has no application parameters.");
    }
    Base::ValueMap common{{"client_id", *session->ClientId},
                          {"device_id", Engine::SystemInfo::Get().DeviceUniqueIdentifier}};
    if (logType) {
        // Without a log type the key is left out altogether, as for translation errors.
        common.Set("log_type", logType);
    }
    common.Set("account_id", session->AccountId);
    common.Set("character_id", session->CharacterId);
    common.Set("bundle_id", CommonUtil::GetBundleId());
    common.Set("sdk_version", session->SdkVersion);
    common.Set("device_info", session->DeviceInfo);
    // A missing extension leaves the key out, while an empty one still sets it.
    if (extension) {
        common.Set("extension_param", MaskSecrets(*extension));
    }
    CollectorRequests::UploadLogInfo(
        action, MaskSecrets(code), MaskSecrets(msg), MaskSecrets(platform), PlainJSON::Serialize(std::move(common)),
        [](bool success, const std::string& message, const std::optional<std::string>& content) {
            NYX_LOG("Finish upload log to server success:{0}, message:{1}, content:{2}", success, message,
                    content.value_or(""));
        });
}

// Turns a failure to report into a log line, so that the caller's own work goes on. The log type
// is written to that line, so a report without one calls SendReport directly, as
// UploadTranslationError does.
void TrySendReport(const char* logType, const std::string& action, const std::string& code, const std::string& msg,
                   const std::string& platform, const UploadLogUtil::Extension& extension) {
    try {
        SendReport(logType, action, code, msg, platform, extension);
    } catch (const std::exception& error) {
        NYX_LOG("Exception upload log to server. e={0}, action:{1}, code:{2}, msg:{3} logType={4}, platform:{5}",
                Base::Describe(error), action, code, msg, logType, platform);
    }
}

// Takes the session and the clock as the step happens, not as it is sent: a step queued before a
// change of account keeps the earlier account. A missing client ID becomes an empty string here,
// where SendReport throws.
TextMap MakeKeyStep(const std::string& action, const std::string& msg, const std::string& extension) {
    const auto session = SessionSnapshot::Current();
    TextMap step{
        {"trace_id", UploadLogUtil::TraceId()},
        {"action", action},
        {"extension", MaskSecrets(extension)},
        {"timestamp", std::to_string(CommonUtil::CurrentTimeMillis())},
        {"client_id", session->ClientId.value_or("")},
        {"device_id", Engine::SystemInfo::Get().DeviceUniqueIdentifier},
        {"account_id", session->AccountId},
        {"character_id", session->CharacterId},
        {"bundle_id", session->BundleId},
        {"sdk_version", session->SdkVersion},
        {"message", MaskSecrets(msg)},
    };
    if (action == ReportActions::CpInitAndLoginCallback) {
        step.Set("device_info", session->DeviceInfo);
    }
    return step;
}

} // namespace

UploadLogUtil::UploadLogUtil() {
    SDKContext::Instance().RegisterEvent(SDKContext::V3EventType::OnApplicationEnterBackground,
                                         {this, &UploadLogUtil::OnBackgroundChanged}, this);
}

// The handler goes first, so that no event reaches an object that is going away. Ending the run
// then stops pool jobs that have not started their batch and follow-ups that still wait; both hold
// the batches, not this object.
UploadLogUtil::~UploadLogUtil() {
    SDKContext::Instance().UnregisterEvent(SDKContext::V3EventType::OnApplicationEnterBackground, this);
    m_Batches->Run.End();
}

// One object per run, so a new run starts with an empty queue. Ask for it again rather than keep
// the reference beyond the run.
UploadLogUtil& UploadLogUtil::Instance() {
    static RunState<UploadLogUtil> s_Instance;
    return *s_Instance;
}

// Made once per process, as 32 hex digits without hyphens, so steps of several runs in one process
// share it.
const std::string& UploadLogUtil::TraceId() {
    static Base::Immortal<std::string> s_TraceId(Base::Guid::New().ToString("N"));
    return *s_TraceId;
}

void UploadLogUtil::UploadCallback(const std::string& action, const std::string& code, const std::string& msg,
                                   const std::string& platform, const Extension& extensionParam) {
    Upload(CallbackLogType, action, code, msg, platform, extensionParam);
}

// Takes the message before the code, unlike UploadCallback. Both are strings, so swapped arguments
// would still compile.
void UploadLogUtil::UploadApiInvoke(const std::string& action, const std::string& msg, const std::string& code,
                                    const std::string& platform, const Extension& extensionParam) {
    Upload("UploadApiInvoke", action, code, msg, platform, extensionParam);
}

void UploadLogUtil::Upload(const char* logType, const std::string& action, const std::string& code,
                           const std::string& msg, const std::string& platform, const Extension& extensionParam) {
    if (IsEnableLog) {
        NYX_LOG("Upload log to server. action:{0}, code:{1}, msg:{2} logType={3}, platform:{4}", action, code, msg,
                logType, platform);
        TrySendReport(logType, action, code, msg, platform, extensionParam);
    }
}

void UploadLogUtil::UploadCallbackIgnoreEnableLogSwitch(const std::string& action, const std::string& code,
                                                        const std::string& msg, const std::string& platform,
                                                        const Extension& extensionParam) {
    NYX_LOG("UploadCallbackIgnoreEnableLogSwitch");
    TrySendReport(CallbackLogType, action, code, msg, platform, extensionParam);
}

void UploadLogUtil::UploadTranslationError(const std::string& code, const std::string& msg) {
    if (!NyxSwitch::GetSwitch(NyxSwitch::Key_TranslationErrror)) {
        return;
    }
    NYX_LOG("UploadTranslationError to server. code:{0}, msg:{1}", code, msg);
    try {
        SendReport(nullptr, TranslationError, code, msg, "default", std::nullopt);
    } catch (const std::exception& error) {
        NYX_LOG("Exception UploadTranslationError to server. e={0}, code:{1}, msg:{2}", Base::Describe(error), code,
                msg);
    }
}

void UploadLogUtil::UploadKeyLogs(const std::string& action, const std::string& msg, const std::string& platform,
                                  const Extension& extensionParam) {
    // Platform and extension share one field: "default" with extension "x" gives "p:default,ep:x",
    // and without an extension "p:default,ep:".
    SaveBatchLog(action, msg, "p:" + platform + ",ep:" + extensionParam.value_or(""));
}

void UploadLogUtil::SaveBatchLog(const std::string& action, const std::string& msg, const std::string& extension) {
    // A step that arrives while the switch is off is dropped, not kept for later.
    if (!IsEnableBatchLog) {
        NYX_LOG("SaveBatchLog, do nothing, action={0}, msg={1}, ext={2}", action, msg, extension);
        return;
    }
    try {
        TextMap step = MakeKeyStep(action, msg, extension);
        m_Batches->Queue.Edit([&](auto& queue) { queue.push_back(std::move(step)); });
        const size_t count = QueueLength();
        NYX_LOG("UploadBatchLogs SaveBatchLog count:{0}", count);
        // Other threads may add steps between the push and the count, and undelivered steps stay
        // queued, so the count can pass the limit without being seen equal to it.
        if (count >= MaxUploadLOGCount) {
            UploadBatchLogsToServerIfNeed().Forget();
        }
    } catch (const std::exception& error) {
        NYX_LOG("Exception save batch log.e={0}", error.what());
    }
}

Base::Task<> UploadLogUtil::UploadBatchLogsToServerIfNeed() {
    // An early look that spares a pool job. Two callers may both get past it; the exchange in
    // StartBatch decides which one sends.
    if (!IsEnableBatchLog || m_Batches->Uploading || QueueLength() == 0) {
        NYX_LOG("UploadBatchLogs do nothing, isEnableBatchLog:{0},_isBatchLogUploading:{1},logCount:{2}",
                IsEnableBatchLog.load(), m_Batches->Uploading.load(), QueueLength());
        return {};
    }
    // The job holds its own share of the batches instead of `this`, since the object may be gone
    // before a thread is free.
    return Base::RunOnThreadPool([batches = m_Batches] { SendBatch(batches); });
}

void UploadLogUtil::SendBatch(const std::shared_ptr<Batches>& batches) {
    // A run that ended while the job waited for its thread sends nothing more: its steps went with it. The run's end
    // waits for a job that has looked, until its request is under way.
    batches->Run.WhileStanding([&batches] { StartBatch(batches); });
}

void UploadLogUtil::StartBatch(const std::shared_ptr<Batches>& batches) {
    // Test and set in one step, so that of two jobs arriving together one goes on and the other
    // leaves the flag alone.
    if (batches->Uploading.exchange(true)) {
        return;
    }
    try {
        // Copies the oldest steps and leaves them queued, so a failed request loses nothing. With
        // a limit of 10 and 25 steps waiting, the first 10 are copied.
        const auto batch = batches->Queue.Read([](const auto& queue) {
            return std::vector(queue.begin(),
                               queue.begin() + std::min<ptrdiff_t>(std::ssize(queue), MaxUploadLOGCount));
        });
        if (batch.empty()) { // Another batch has come and gone since this one was asked for.
            batches->Uploading = false;
            return;
        }
        NYX_LOG("UploadBatchLogs Start count:{0}", batches->Queue.Read([](const auto& queue) { return queue.size(); }));
        // The callback keeps the size of this batch, because the queue may have grown by the time
        // the reply comes.
        CollectorRequests::UploadBatchLog(
            batch, [batches, count = batch.size()](bool delivered, const std::string&,
                                                   const std::optional<std::string>& content) {
                // A batch that could not be sent is reported on this thread.
                NyxThreadMgr::RunInMainThread([=] { OnBatchFinished(batches, count, delivered, content); }, true);
            });
    } catch (const std::exception& error) {
        NYX_LOG("UploadBatchLogs Exception e={0}", Base::Describe(error));
        // Left set, the flag would block every later batch of this run. The steps stay queued for
        // the next request to send.
        batches->Uploading = false;
    }
}

void UploadLogUtil::OnBatchFinished(const std::shared_ptr<Batches>& batches, size_t count, bool delivered,
                                    const std::optional<std::string>& content) {
    // New steps join at the back, so the first `count` are still the ones sent: 25 queued, 10 sent
    // and 3 added meanwhile leave 18. After a failure all of them stay for another try.
    if (delivered) {
        batches->Queue.Edit(
            [&](auto& queue) { queue.erase(queue.begin(), queue.begin() + static_cast<ptrdiff_t>(count)); });
    }
    const size_t left = batches->Queue.Read([](const auto& queue) { return queue.size(); });
    NYX_LOG("UploadBatchLogs Finish success:{0}, content:{1}, batchLogsQueue.Count:{2}", delivered,
            content.value_or(""), left);
    // Must follow the removal: cleared earlier, it would let another job copy the same steps and
    // send them twice.
    batches->Uploading = false;
    // Asked for after success and failure alike, to send what is left or try again; an empty queue
    // ends the chain. The weak pointer keeps the delay from holding an ended run's queue in
    // memory.
    NYXCoroutineMgr::DelayCall(FollowUpSeconds, [weak = std::weak_ptr<Batches>(batches)] {
        // The follow-up belongs to the run whose steps these are, and asks nothing of a run after it.
        if (const std::shared_ptr<Batches> own = weak.lock(); own && !own->Run.Ended()) {
            UploadLogUtil::Instance().UploadBatchLogsToServerIfNeed().Forget();
        }
    });
}

// Sends steps that have not reached the limit yet. One batch goes out at most, and its follow-up
// takes the rest.
void UploadLogUtil::OnBackgroundChanged(const Base::ValueList&) {
    UploadBatchLogsToServerIfNeed().Forget();
}

size_t UploadLogUtil::QueueLength() const {
    return m_Batches->Queue.Read([](const auto& queue) { return queue.size(); });
}

} // namespace NYX
