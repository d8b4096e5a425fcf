#include "sdk/core/collector/NetStats.h"

#include "base/ScopeExit.h"
#include "base/codec/Json.h"
#include "base/codec/Url.h"
#include "base/io/File.h"
#include "base/io/KeptFile.h"
#include "base/io/Path.h"
#include "base/text/Parse.h"
#include "base/text/Strings.h"
#include "platform/engine/KeptWrites.h"

#include "platform/engine/Waits.h"
#include "platform/engine/web/WebRequest.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/SDKContext.h"
#include "sdk/core/SessionSnapshot.h"
#include "sdk/core/UnixTime.h"
#include "sdk/core/collector/CollectorServerUtil.h"
#include "sdk/core/collector/HttpStatsManager.h"
#include "sdk/core/http/WebAddress.h"
#include "sdk/core/json/Convert.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/log/Secrets.h"
#include "sdk/core/names/Names.h"
#include <limits>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <unistd.h>

#define STATS_LOG(...)                                                                                                 \
    do {                                                                                                               \
        if (const LogUtil* logger = LogUtil::I()) {                                                                    \
            logger->Log(Detail::LogText(__VA_ARGS__), HttpStatsManager::TAG);                                          \
        }                                                                                                              \
    } while (false)

namespace NYX::NetStats {
namespace {

constexpr double UploadDelaySeconds = 180;
constexpr int64_t SevenDaysMillis = 604'800'000;
constexpr std::chrono::seconds UploadTimeout{100};

bool IsDelivered(const Engine::WebRequest& request) {
    if (request.ResponseCode() == 0) {
        throw Base::IOException(request.Error());
    }
    const Base::Value reply = PlainJSON::Deserialize(request.Text());
    return request.Succeeded() && request.ResponseCode() / 100 == 2 && reply.IsMap() &&
           Convert::ToBoolean(reply.AsMap().At("success"));
}

/// Whom the collector hears a pass's files from, and the key that signs them: read on the main thread as the pass
/// begins, while its run is the process's, so that a file it sends later from the pool is never signed with settings
/// that the main thread changed meanwhile or that the next run renewed.
struct Sender {
    std::string ClientId;
    std::string CollectorUrl;
    std::string SecretKey;

    static Sender Current() {
        return {SessionSnapshot::Current()->ClientId.value_or(""),
                Names::SharedInstance().GetServerUrl(Names::ServerName::Collector), GlobalUtil::sLogSecretKey()};
    }

    /// Each file's own nonce, from the clock, signed with the pass's key.
    [[nodiscard]] std::string UploadUrl() const {
        const std::string nonce = std::to_string(CommonUtil::CurrentTimeMillis());
        return Base::Format("{0}/sdkstats/req?client_id={1}&nonce={2}&sign={3}", CollectorUrl, ClientId, nonce,
                            CollectorServerUtil::GenerateSign(ClientId + nonce, {}, SecretKey));
    }
};

/// The files that an upload pass of this process is sending. Process-wide: the pass of a run that ended may still be
/// sending one as the next run's pass lists the folder, and each file must go out once. One process holds the data
/// folder, so a claim needs nothing on disk, and a process that is killed leaves no claim behind.
class Claims {
public:
    static Claims& Shared() {
        static Base::Immortal<Claims> s_Claims;
        return *s_Claims;
    }

    /// False if another pass has it.
    bool Claim(const std::string& path) {
        const std::lock_guard lock(m_Mutex);
        return m_Paths.insert(path).second;
    }
    void Release(const std::string& path) {
        const std::lock_guard lock(m_Mutex);
        m_Paths.erase(path);
    }

private:
    std::mutex m_Mutex;
    std::set<std::string> m_Paths;
};

/// Sends one file or deletes it when it is spent. Its claim is the caller's.
Base::Task<> UploadOrExpire(std::string path, int64_t runStart, const Sender& sender) {
    const auto written = Base::TryParse<int64_t>(Base::Path::FileName(path));
    bool spent = !written || *written <= runStart - SevenDaysMillis;
    if (!written) {
        STATS_LOG("Invalid fileName , delete it");
    } else if (!spent && *written < runStart) {
        co_await UploadHelper::Upload(path, sender.UploadUrl(), [&spent](bool delivered) { spent = delivered; });
    }
    // A file that was delivered goes even if the run ended meanwhile: the next run would send it again.
    if (spent) {
        Base::KeptFile::Delete(path);
    }
}

/// The run's one upload pass, while it is under way: a fresh run (ForgetRun) ends one that still waits, so that it
/// does not send the files of the run after it.
struct RunPass {
    RunPass() = default;
    RunPass(const RunPass&) = delete;
    RunPass& operator=(const RunPass&) = delete;
    ~RunPass() {
        if (Started) {
            Started->End();
        }
    }

    std::mutex Mutex;
    /// Whether the pass's run is still the process's: ended as the run goes, so that no file is claimed after.
    std::optional<RunTicket> Started;
};

Base::Task<> UploadPass(int64_t runStart, RunTicket run) {
    // The frame loop does the waiting, so that no thread is held at the exit.
    co_await Base::SwitchToMainThread();
    co_await Engine::DelayRealtime(UploadDelaySeconds);
    if (run.Ended()) {
        co_return;
    }
    const Sender sender = Sender::Current();
    co_await Base::SwitchToThreadPool();
    STATS_LOG("upload file start. thread={0}", gettid());
    try {
        const std::string folder = GlobalUtil::sHttpStatsPath();
        if (Base::Directory::Exists(folder)) {
            for (const std::string& path : Base::Directory::Files(folder)) {
                // Each file is claimed while the run is known to be the process's, and left alone once it is not: the
                // next run's pass sends it.
                bool claimed = false;
                if (!run.WhileStanding([&] { claimed = Claims::Shared().Claim(path); })) {
                    co_return;
                }
                if (!claimed) {
                    continue;
                }
                const Base::ScopeExit release([&path] { Claims::Shared().Release(path); });
                co_await UploadOrExpire(path, runStart, sender);
            }
        }
    } catch (const std::exception& error) {
        STATS_LOG("upload httpStats file exception.{0}", Base::Describe(error));
    }
}

} // namespace

std::optional<RequestData> RequestData::Create(const std::string& url, const std::string& method,
                                               const std::string& serviceName, int64_t reqMillis, int32_t httpCode,
                                               const std::string& result) {
    if (Base::IsBlank(url) || Base::IsBlank(serviceName)) {
        return std::nullopt;
    }
    try {
        const Base::Url parts = Base::Url::Parse(url.substr(0, url.find('?')));
        return RequestData{.ServiceName = Base::ToLower(serviceName),
                           .Host = parts.Host,
                           .Method = method,
                           .Path = parts.Path,
                           .SdkVersion = SessionSnapshot::Current()->SdkVersion,
                           .Result = MaskSecrets(result),
                           .HttpCode = httpCode,
                           .ReqMilli = reqMillis,
                           .RspMilli = CommonUtil::CurrentTimeMillis(),
                           .UserAgent = GetUserAgent()};
    } catch (const Base::FormatException& error) {
        STATS_LOG("create requestData failed {0} ", Base::Describe(error));
        return std::nullopt;
    }
}

std::string RequestData::ToJson() const {
    return Base::Json::Write(Base::ValueMap{
        {"service", ServiceName},
        {"host", Host},
        {"method", Method},
        {"path", Path},
        {"sdk_version", SdkVersion},
        {"result", Result},
        {"http_code", HttpCode},
        {"req_unix_milli", ReqMilli},
        {"rsp_unix_milli", RspMilli},
        {"_ua", UserAgent},
    });
}

std::string RequestData::ToString() const {
    return Base::Format("RequestData: path={0}, result={1}, costTimeMs={2}", Path, Result, RspMilli - ReqMilli);
}

CacheHelper::CacheHelper() {
    (void)CurProcessStatsFileName();
    SDKContext::Instance().RegisterEvent(SDKContext::V3EventType::OnApplicationEnterBackground,
                                         {this, &CacheHelper::OnBackgroundChanged}, this);
}

CacheHelper& CacheHelper::Shared() {
    static Base::Immortal<CacheHelper> s_Instance;
    return *s_Instance;
}

const std::string& CacheHelper::CurProcessStatsFileName() {
    static Base::Immortal<std::string> s_Name(std::to_string(CommonUtil::CurrentTimeMillis()));
    return *s_Name;
}

bool CacheHelper::CheckBlackList(std::string_view apiPath) {
    return std::ranges::any_of(BlackApiList, [&](std::string_view entry) { return apiPath.ends_with(entry); });
}

std::string CacheHelper::GetCacheFilePath() {
    const std::string folder = GlobalUtil::sHttpStatsPath();
    Base::Directory::Create(folder);
    return Base::Path::Combine(folder, CurProcessStatsFileName());
}

void CacheHelper::Put(const std::string& url, const std::string& method, const std::string& serviceName,
                      int64_t reqMillis, int32_t httpCode, const std::string& resultMsg) {
    try {
        const auto record = RequestData::Create(url, method, serviceName, reqMillis, httpCode, resultMsg);
        if (!record) {
            return;
        }
        if (CheckBlackList(record->Path)) {
            STATS_LOG("hit blackApiList , request api path=" + record->Path);
            return;
        }
        if (++m_Collected->Count > AllowMaxCollectCount) {
            STATS_LOG("current collect count has over max count.");
            return;
        }
        bool full = false;
        m_Collected->Queue.Edit([&](auto& queue) {
            queue.push_back(*record);
            full = queue.size() >= MaxMemoryCacheCount;
        });
        STATS_LOG("cached Data={0}, thread={1}", record->ToString(), gettid());
        if (full) {
            WriteToFileIfNeed().Forget();
        }
    } catch (const std::exception& error) {
        STATS_LOG("Put = {0}", Base::Describe(error));
    }
}

Base::Task<> CacheHelper::WriteToFileIfNeed() {
    if (m_Collected->Queue.Read([](const auto& queue) { return queue.empty(); }) || m_IsWriting.exchange(true)) {
        co_return;
    }
    const Base::ScopeExit done([this] { m_IsWriting = false; });
    const Base::DateTime now = Base::DateTime::UtcNow();
    // A clock that was set back must not hold the writes up until it has caught up.
    Base::DateTime& lastWrite = m_Collected->LastWriteTime;
    if (now >= lastWrite && (now - lastWrite).Ticks() < Base::TimeSpan::TicksPerSecond) {
        co_return;
    }
    lastWrite = now;
    if (Base::MainThread::IsCurrent()) {
        co_await Base::SwitchToThreadPool();
    }
    try {
        Write();
    } catch (const std::exception& error) {
        STATS_LOG("WriteToFileIfNeed failed = {0}", Base::Describe(error));
    }
}

void CacheHelper::Write(size_t most) {
    const std::lock_guard writing(m_WriteMutex);
    const std::string path = GetCacheFilePath();
    STATS_LOG("WriteToFileIfNeed, start = " + path);
    std::string lines;
    m_Collected->Queue.Edit([&](auto& queue) {
        for (size_t i = 0; i < most && !queue.empty(); ++i) {
            lines += queue.front().ToJson() + "\n";
            queue.pop_front();
        }
    });
    // Written whole rather than appended: a folder in the file's place is set aside, and lines that a full disk
    // refuses are held with the rest, read in the file's stead, and land once there is space, rather than being lost.
    const std::optional<Base::Bytes> kept = Base::KeptFile::Read(path);
    std::string text = kept ? std::string(Base::AsText(*kept)) : std::string();
    text += lines;
    std::string why;
    if (!Engine::KeptWrites::WriteOrHold(path, std::string_view(text), &why)) {
        STATS_LOG("WriteToFileIfNeed held until the disk takes it: {0}", why);
        return;
    }
    STATS_LOG("WriteToFileIfNeed, finish = " + path);
}

void CacheHelper::OnBackgroundChanged(const Base::ValueList&) {
    STATS_LOG("onBackgroundChanged,thread={0}", gettid());
    if (m_Collected->Queue.Read([](const auto& queue) { return queue.empty(); })) {
        return;
    }
    try {
        Write(std::numeric_limits<size_t>::max());
    } catch (const std::exception& error) {
        STATS_LOG("WriteToFileIfNeed failed = {0}", Base::Describe(error));
    }
}

void UploadHelper::UploadFileIfNeed() {
    static RunState<RunPass> s_Pass;
    const std::lock_guard lock(s_Pass->Mutex);
    if (!s_Pass->Started) {
        STATS_LOG("uploadFileIfNeed called, thread={0}", gettid());
        s_Pass->Started.emplace();
        UploadPass(Base::Parse<int64_t>(CacheHelper::CurProcessStatsFileName()), *s_Pass->Started).Forget();
    }
}

Base::Task<> UploadHelper::UploadFile(std::string filePath, UploadCallBack callBack) {
    return Upload(std::move(filePath), Sender::Current().UploadUrl(), std::move(callBack));
}

Base::Task<> UploadHelper::Upload(std::string filePath, std::string uploadUrl, UploadCallBack callBack) {
    bool delivered = false;
    std::exception_ptr failure;
    try {
        // A file whose rights, or whose folders' rights, were taken from its owner is given them back and read.
        std::optional<Base::Bytes> body = Base::KeptFile::Read(filePath);
        if (!body) {
            throw Base::FileNotFoundException("Could not find file '" + filePath + "'.");
        }
        const auto request = Engine::WebRequest::Create({.Url = RequireWebAddress(uploadUrl),
                                                         .Method = "POST",
                                                         .Headers = {{"Content-Type", ""}},
                                                         .Body = std::move(*body),
                                                         .Timeout = UploadTimeout});
        co_await request->Send();
        if (!Base::MainThread::IsCurrent()) {
            co_await Base::SwitchToThreadPool(); // What follows must not hold up the transfer thread.
        }
        delivered = IsDelivered(*request);
        STATS_LOG("uploadFile thread={0}, code = {1}, success={2}, file={3}", gettid(),
                  Base::Replace(request->Response().Reason, " ", ""), delivered, filePath);
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    if (callBack) {
        callBack(delivered);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

} // namespace NYX::NetStats
