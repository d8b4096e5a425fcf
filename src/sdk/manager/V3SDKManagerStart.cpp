// The hub's start: the device, the races for a CDN and a name address, and service discovery.
#include "base/Numeric.h"
#include "base/text/Strings.h"
#include "platform/engine/Log.h"
#include "platform/engine/SystemInfo.h"
#include "sdk/account/AccountSyncHookImpl.h"
#include "sdk/core/AnswerOnce.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/SessionSnapshot.h"
#include "sdk/core/TargetStrings.h"
#include "sdk/core/collector/HttpStatsManager.h"
#include "sdk/core/collector/UploadLogUtil.h"
#include "sdk/core/foundation/BundleId.h"
#include "sdk/core/foundation/Foundation.h"
#include "sdk/core/hotupdate/HotUpdateLoader.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/log/Secrets.h"
#include "sdk/core/names/Names.h"
#include "sdk/core/runtime/NyxThreadMgr.h"
#include "sdk/core/runtime/TimerManager.h"
#include "sdk/device/channel/NyxSdk.h"
#include "sdk/device/channel/SDKAuthParameterTool.h"
#include "sdk/manager/Lifecycle.h"
#include "sdk/manager/V3SDKManager.h"
#include "sdk/services/push/SDKPush.h"

namespace NYX {
namespace {

constexpr const char* TimeoutTimerId = "TimerId_SDKManager_InitTimeOut";
constexpr const char* TimeoutMessage = "V3SDKManager Init timeout.";
constexpr const char* NoCdnMessage = "cdnUrls is must, please set correct cdnUrls";

void NoteStep(const std::string& message) {
    UploadLogUtil::Instance().UploadKeyLogs(UploadLogUtil::V3SdkManagerInit, message);
}

// Keeps the order and drops blank entries, so positions count only what is left: with NameAddress
// blank, NameAddress2 has index 0. OnSwitchAnswer stores such a position in NameIndex and falls
// back to the first entry.
std::vector<std::string> NameAddresses(const SDKAppInfo& info) {
    std::vector<std::string> addresses{info.NameAddress, info.NameAddress2, info.NameAddress3};
    std::erase_if(addresses, Base::IsBlank);
    return addresses;
}

/// The CDN probes of one start.
class CdnRace {
public:
    explicit CdnRace(std::vector<std::string> urls) : m_Urls(std::move(urls)) {}

    // The first success settles the race, and whatever comes after it is ignored. Failures are
    // only counted until the last one: with three addresses, two failures followed by a success
    // take the third answer's address, while three failures take the first address of the list.
    // This needs exactly one probe for each address.
    void OnProbeAnswer(bool success, const std::string& message, const std::string& url) {
        if (m_Decided) {
            return;
        }
        std::string& fastest = Names::SharedInstance().TheFastCdnUrl;
        if (success) {
            m_Decided = true;
            // An address already in use is kept, unless it was merely the fallback of a race that
            // failed. The exchange clears that mark, so only one winner replaces the fallback and
            // later ones leave it alone.
            if (Base::IsBlank(fastest) || std::exchange(s_FellBack, false)) {
                Engine::Log::Info("[sdknyx] GetSDKCdn success, address = " + url);
                fastest = url;
            }
            return;
        }
        Engine::Log::Error(MaskSecrets("[sdknyx] GetSDKCdn single fail, address = " + url + ", message: " + message));
        if (++m_Failures == m_Urls.size()) {
            Engine::Log::Error(MaskSecrets("[sdknyx] GetSDKCdn all failed, message: " + message));
            // Probes that hung must not undo what a later start has found out.
            if (m_Number == s_Count) {
                fastest = m_Urls.front();
                s_FellBack = true;
            }
        }
    }

private:
    /// The CDN in use never answered, so the first that does may replace it.
    static inline bool s_FellBack = false;
    // Numbers the races as they are made. Once a second race has taken number 2, the first, with
    // number 1, may still win but no longer sets the fallback.
    static inline uint32_t s_Count = 0;

    const uint32_t m_Number = ++s_Count;
    const std::vector<std::string> m_Urls;
    size_t m_Failures = 0;
    bool m_Decided = false;
};

/// One start, kept alive by the answers it waits for. Those may still come when the next start is under way.
class Start : public std::enable_shared_from_this<Start> {
public:
    // Needs a non-null info. The addresses are read through m_Info, as info has been moved from by
    // then; this works because m_Info is declared before m_Addresses, and members are initialised
    // in the order of declaration. Discovery and time-out can both reach the callback, hence the
    // AnswerOnce around it.
    Start(std::shared_ptr<SDKAppInfo> info, V3SDKManager::ManagerCallback callback,
          V3SDKManager::FoundationCallback foundationCallback)
        : m_Info(std::move(info)), m_Addresses(NameAddresses(*m_Info)), m_Callback(AnswerOnce(std::move(callback))),
          m_FoundationCallback(std::move(foundationCallback)) {}

    void ArmTimeout() {
        ResetOwnTimer();
        // Less than a second gives 0, which the timer service refuses: there is no time-out then.
        const int seconds = Base::RoundToInt(m_Info->InitTimeOut.TotalMilliseconds()) / 1000;
        if (m_Info->InitTimeOut.Ticks() != 0) {
            TimerManager::Instance().RegisterTimer(TimeoutTimerId, static_cast<float>(seconds),
                                                   [self = shared_from_this()] { self->OnTimeout(); });
        }
    }

    // Goes on to the name addresses even when the device step failed; the result matters only to
    // the foundation callback. After a time-out neither the addresses nor that callback are
    // reached.
    void OnDeviceReady(bool succeeded) {
        NYX_LOG("Finish init foundation.succeed={0}", succeeded);
        // The device reports again when its advertising identifier comes late.
        if (!m_Alive || std::exchange(m_DeviceReported, true)) {
            return;
        }
        // All addresses are asked at once, and OnSwitchAnswer picks the winner. Each pending
        // answer holds a reference to this start.
        for (const std::string& address : m_Addresses) {
            Names::SharedInstance().GetSDKSwitch(
                m_Info->GameId, m_Info->GameVersion, m_Info->Env,
                [self = shared_from_this()](bool success, const std::string&, const std::string& asked) {
                    self->OnSwitchAnswer(success, asked);
                },
                address);
        }
        if (m_FoundationCallback) {
            m_FoundationCallback(succeeded);
        }
    }

private:
    // True for the start constructed last; an older one may still receive answers but must leave
    // shared state to the newer.
    [[nodiscard]] bool IsLatest() const noexcept { return m_Number == s_Count; }

    /// All starts share the timer's name.
    void ResetOwnTimer() const {
        // Without this check an older start that finishes late would cancel the time-out of the
        // one now under way.
        if (IsLatest()) {
            V3SDKManager::Instance().ResetTimeoutTimer();
        }
    }

    void OnSwitchAnswer(bool success, const std::string& address) {
        // A success passes at once. A failure passes only when it is the last: with three
        // addresses the counts 1 and 2 return here, and 3 goes on with success still false.
        if (!m_Alive || m_AddressChosen || (!success && ++m_Failures < m_Addresses.size())) {
            return;
        }
        m_AddressChosen = true;
        Names& names = Names::SharedInstance();
        if (success) {
            NYX_LOG("GetSDKSwitch success, address = " + address);
            // An index that was already set is kept; only the default gives way to the winner's
            // position.
            if (names.NameIndex == Names::DefaultNameIndex) {
                const auto found = std::ranges::find(m_Addresses, address);
                names.NameIndex = found == m_Addresses.end() ? 0 : static_cast<int32_t>(found - m_Addresses.begin());
            }
        }
        // When every probe failed, discovery is still tried at the first address, so it is
        // discovery that decides whether the start fails. Init has refused an empty list, which
        // keeps front() valid.
        const std::string chosen = success ? address : m_Addresses.front();
        names.CurrentNameAddress = chosen;
        names.Init(
            m_Info->GameId, m_Info->GameVersion, m_Info->Env,
            [self = shared_from_this()](bool found, const std::string& message) { self->OnDiscovered(found, message); },
            chosen);
    }

    // Does not look at m_Alive: a discovery that succeeds after the time-out still sets isInit,
    // though the caller has already been told of the failure. The message is taken by value
    // because a successful reply is JSON whose "message" and "data" members replace both texts; a
    // failed one keeps its message and the default data.
    void OnDiscovered(bool success, std::string message) {
        std::string data = "Name Init Failed!";
        try {
            NYX_LOG("V3SDKManager...init finish");
            if (success) {
                const Base::Value result = PlainJSON::Deserialize(message);
                message = PlainJSON::SafeGetString(result, "message");
                data = PlainJSON::SafeGetString(result, "data");
            }
            HotUpdateLoader::Instance().SlientDownloadDll().Forget();
            HttpStatsManager::UploadFileIfNeed();
        } catch (const std::exception& error) {
            // Anything thrown above ends here, so even a good reply becomes a failed start if the
            // download or the statistics upload throws while being launched.
            success = false;
            data = Base::Describe(error);
            message = "Init Exception:" + data;
            NYX_LOG("V3SDKManager...init finish e:" + data);
        }
        // A start that was given up must not undo the success of the next.
        if (success || IsLatest()) {
            V3SDKManager::Instance().isInit = success;
        }
        // isInit and the timer are settled before Report, since the caller's callback may read the
        // state or call Init again.
        ResetOwnTimer();
        Report(success, message, data);
        NoteStep(success ? "sdkInt success" : "sdkInt fail:" + data);
    }

    void OnTimeout() {
        NYX_LOG(TimeoutMessage);
        ResetOwnTimer();
        // The report is made on the main thread. isInit is not touched, because a discovery still
        // running may yet set it.
        NyxThreadMgr::RunInMainThread([self = shared_from_this()] {
            NoteStep(TimeoutMessage);
            self->Report(false, TimeoutMessage, "");
        });
    }

    void Report(bool success, const std::string& message, const std::string& data) {
        // Cleared before the callback runs, so that device and switch answers arriving during or
        // after it are dropped.
        m_Alive = false;
        m_Callback(success, message, data);
    }

    static inline uint32_t s_Count = 0;

    const uint32_t m_Number = ++s_Count;
    const std::shared_ptr<SDKAppInfo> m_Info;
    const std::vector<std::string> m_Addresses;
    const V3SDKManager::ManagerCallback m_Callback;
    const V3SDKManager::FoundationCallback m_FoundationCallback;
    size_t m_Failures = 0;
    bool m_Alive = true;
    bool m_DeviceReported = false;
    bool m_AddressChosen = false;
};

} // namespace

void V3SDKManager::Init(std::shared_ptr<SDKAppInfo> info, ManagerCallback callback,
                        FoundationCallback foundationCallback) {
    // Answers both callbacks, so that a refused caller waits for neither. It refers to the
    // parameters themselves and is of use only until they are moved into Start below.
    const auto refuse = [&](const std::string& message) {
        if (callback) {
            callback(false, message, std::nullopt);
        }
        if (foundationCallback) {
            foundationCallback(false);
        }
    };
    NoteStep("V3SDKManager...init called.");
    NYX_LOG("V3SDKManager...init");
    if (!info || NameAddresses(*info).empty()) {
        Engine::Log::Warning("Name address list count less than zero, Check and set it into SDKAppInfo.");
        return refuse("nameAddressList为空,请检查并传入合法的地址。");
    }
    GlobalUtil::sTargetInfo = Base::ToLower(Base::Trim(CommonUtil::GenerateFullTargetString()));
    if (info->CDNUrls.empty()) {
        NYX_LOG(NoCdnMessage);
        return refuse(NoCdnMessage);
    }

    CdnRouteSelect(info->CDNUrls);
    RegisterUpdate();
    NYXLifeCycleDelegator::CheckInstance();
    // Copied before info is moved into the start; the CDN list above is read before that move for
    // the same reason.
    appInfo = info;
    AccountSyncHookImpl::OnSDKInitStarted();

    const auto start = std::make_shared<Start>(std::move(info), std::move(callback), std::move(foundationCallback));
    // Armed before the device step, so that the time allowed covers the device, the address probes
    // and the discovery together.
    start->ArmTimeout();
    // The device's answer is passed to the main thread before it touches the start. The captured
    // pointer keeps the start alive until then.
    Foundation::Init(true, [start](bool succeeded) {
        NyxThreadMgr::RunInMainThread([start, succeeded] { start->OnDeviceReady(succeeded); }, true);
    });
    // From here on nothing waits for the device step or the probes: these calls run while the
    // start is still pending.
    NyxSdk::Init();
    SdkInternalInit();
    SDKAuthParameterTool::Instance().LoadNyxConfig();
    SDKPush::ClearBadgeNumber();
    HotUpdateLoader::Instance().LoadLocalDll().Forget();
}

void V3SDKManager::ResetTimeoutTimer() {
    TimerManager::Instance().UnregisterTimer(TimeoutTimerId);
}

void V3SDKManager::CdnRouteSelect(const std::vector<std::string>& cdnUrls) {
    Names& names = Names::SharedInstance();
    // A single address needs no race: it is taken without a probe and replaces even an address
    // found earlier.
    if (cdnUrls.size() == 1) {
        names.TheFastCdnUrl = cdnUrls.front();
        return;
    }
    const auto race = std::make_shared<CdnRace>(cdnUrls);
    for (const std::string& url : cdnUrls) {
        // The bound pointer is shared by all probes, so the race lives until the last of them has
        // let go of it.
        names.CdnRequest(Names::CdnProbeUrl(url), std::bind_front(&CdnRace::OnProbeAnswer, race), url);
    }
}

void V3SDKManager::SdkInternalInit() {
    try {
        // The facts are filled in this order, and the first that throws leaves itself and those
        // after it at their former values.
        GlobalUtil::sBundleId = CommonUtil::GetBundleId();
        GlobalUtil::sDeviceInfo = Foundation::DeviceInfo();
        GlobalUtil::sDeviceId = Engine::SystemInfo::Get().DeviceUniqueIdentifier;
        GlobalUtil::sOSVersion = Foundation::OSVersion();
        GlobalUtil::sLocaleCountryCode = Foundation::LocaleCountryCode();
        GlobalUtil::sLocaleLanguageCode = Foundation::LocaleLanguageCode();
        GlobalUtil::sVPNConnectState = Foundation::IsVPNConnected();
    } catch (const std::exception& error) {
        NYX_LOG("Exception nyx internal init.e={0}", error.what());
    }
    // Outside the try, so that a snapshot is published even when only some of the facts could be
    // read.
    SessionSnapshot::Publish();
}

} // namespace NYX
