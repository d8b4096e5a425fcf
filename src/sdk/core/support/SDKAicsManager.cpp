#include "sdk/core/support/SDKAicsManager.h"

#include "base/text/Strings.h"
#include "platform/engine/SystemInfo.h"
#include "platform/java/Proxy.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/SDKContext.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/log/Secrets.h"
#include "sdk/core/native/CurrentActivity.h"
#include "sdk/core/runtime/NyxThreadMgr.h"
#include "sdk/core/runtime/RunState.h"

namespace NYX {
namespace {

template <class F>
Java::Object ResultListener(const std::string& name, F onResult) {
    return Java::Listener("com.nyx.aics.listener." + name, "onResult", std::move(onResult));
}

/// The slot is read on the main thread, when the result's turn comes, and only while the run that gave the listener
/// lasts: the library keeps its listeners past a quit, and the manager whose slot it is ends with the run.
template <class Callback, class... Args>
void Deliver(const RunTicket& run, std::string_view what, const Callback& slot, Args... arguments) {
    if (run.Drops(what)) {
        return;
    }
    NyxThreadMgr::RunInMainThread([run, &slot, arguments...] {
        if (run.Ended()) {
            return;
        }
        if (const Callback callback = slot) {
            callback(arguments...);
        }
    });
}

Base::Value ToParameter(const Base::Value& value) {
    if (value.IsList() || value.IsMap()) {
        return PlainJSON::Serialize(value);
    }
    return value.IsNull() || value.IsObject() ? Base::Value("") : value;
}

} // namespace

AicsParamConfig::AicsParamConfig() : AccountToken(GlobalUtil::CharacterJwtToken()) {
    if (const auto& app = SDKContext::Instance().appInfo) {
        GameId = app->GameId;
        NameAddress = app->NameAddress;
    }
}

std::shared_ptr<AicsParamConfig> AicsParamConfig::Current() {
    if (!AicsConstant::AicsParamConfig) {
        AicsConstant::AicsParamConfig = std::make_shared<AicsParamConfig>();
    }
    return AicsConstant::AicsParamConfig;
}

std::string AicsParamConfig::ToString() const {
    return "GameId: " + GameId + ", Udid: " + Udid + ", NameAddress: " + NameAddress + ", AccountToken: " + SecretMask +
           ", GameLanguage: " + GameLanguage + ", GameVersion: " + GameVersion + ",PlayerId: " + PlayerId +
           ", LogFilePath: " + LogFilePath + ", CustomParams: " + PlainJSON::Serialize(CustomParams);
}

SDKAicsManager& SDKAicsManager::Instance() {
    static RunState<SDKAicsManager> s_Instance;
    return *s_Instance;
}

Java::Object SDKAicsManager::GetAndroidAicsInstance() {
    try {
        if (!m_Library) {
            m_Library = Java::Class("com.nyx.aics.AiCustomServiceSDK").CallStatic<Java::Object>("getInstance");
        }
    } catch (const std::exception& error) {
        NYX_LOG("GetAndroidAicsInstance e: {0}", Base::Describe(error));
    }
    return m_Library;
}

template <class Result, class... Args>
Result SDKAicsManager::CallLibrary(std::string_view method, const Args&... arguments) {
    const Java::Object library = GetAndroidAicsInstance();
    return library ? library.Call<Result>(method, CommonUtil::GetAndroidCurrentActivity(), arguments...) : Result();
}

bool SDKAicsManager::IsAicsShowing() {
    NYX_LOG("SDKAicsManager IsAicsShowing");
    return CallLibrary<bool>("isAicsShowing");
}

bool SDKAicsManager::UpdateConfig(std::shared_ptr<AicsParamConfig> config) {
    NYX_LOG("SDKAicsManager UpdateConfig");
    if (!config) {
        throw Base::ArgumentNullException("The customer-service configuration is missing.");
    }
    AicsConstant::AicsParamConfig = config;
    const Java::Object library = GetAndroidAicsInstance();
    if (!library) {
        return false;
    }
    library.Call("isUseIjkPlayer", true);
    library.Call("setDeviceId", Engine::SystemInfo::Get().DeviceUniqueIdentifier);

    const Java::Object parameters = Java::New("java.util.HashMap");
    for (const auto& [key, value] : config->CustomParams) {
        parameters.Call("put", key, ToParameter(value));
    }
    return CallLibrary<bool>("initWithGameId", config->GameId, config->Udid, config->NameAddress, config->AccountToken,
                             config->GameLanguage, config->GameVersion, config->PlayerId, config->LogFilePath,
                             Base::Join(",", config->LogFilePaths), parameters);
}

void SDKAicsManager::SetUnreadMessageListener(UnreadMessageCallback callback) {
    NYX_LOG("SDKAicsManager SetUnreadMessageListener");
    m_UnreadMessageCallback = std::move(callback);
    CallLibrary("setUnreadMessageListener",
                ResultListener("IUnreadMessageCountListener", [this, run = RunTicket::Current()](int32_t count) {
                    NYX_LOG("Android UnreadMessageListener onResult unreadMessageCount: {0}", count);
                    Deliver(run, "The unread message count", m_UnreadMessageCallback, count);
                }));
}

void SDKAicsManager::ShowFaqDetail(const std::string& detailId, const std::string& launchDiagnoseConfirm) {
    NYX_LOG("SDKAicsManager ShowFaqDetail");
    CallLibrary("openFAQDetail", detailId, launchDiagnoseConfirm);
}

void SDKAicsManager::ShowFormPage(const std::string& formId, const std::string& launchDiagnoseConfirm) {
    if (IsAicsShowing()) {
        NYX_LOG("SDKAicsManager ShowFormPage failed, AICS is showing");
        return;
    }
    NYX_LOG("SDKAicsManager ShowFormPage");
    CallLibrary("openForm", formId, launchDiagnoseConfirm);
}

void SDKAicsManager::ShowAllFaqSections(const std::string& launchDiagnoseConfirm) {
    NYX_LOG("SDKAicsManager ShowAllFaqSections");
    CallLibrary("openAiCustomService", launchDiagnoseConfirm);
}

void SDKAicsManager::SilentNetDiagnose(SilentNetDiagnoseCallback callback) {
    NYX_LOG("SDKAicsManager SilentNetDiagnose");
    m_SilentNetDiagnoseCallback = std::move(callback);
    const auto onResult = [this, run = RunTicket::Current()](bool isSuccess, const std::string& message) {
        NYX_LOG("Android SilentNetDiagnoseListener onResult isSuccess: {0}, message: {1}", isSuccess, message);
        Deliver(run, "A network diagnosis", m_SilentNetDiagnoseCallback, isSuccess, message);
    };
    CallLibrary("silentNetDiagnose", ResultListener("INetDiagnoseListener", onResult));
}

void SDKAicsManager::OpenRedemptionCode(const std::string& serverId, const std::string& playerId,
                                        const std::string& configId) {
    NYX_LOG("SDKAicsManager OpenRedemptionCode");
    if (Base::IsBlank(serverId) || Base::IsBlank(playerId) || Base::IsBlank(configId)) {
        NYX_LOG("SDKAicsManager OpenRedemptionCode error: serverId, playerId or configId is null or empty");
        return;
    }
    CallLibrary("openRedemptionCode", serverId, playerId, configId);
}

void SDKAicsManager::OpenQuestionnairePage(const std::string& questionnaireId, const std::string& distributeId) {
    NYX_LOG("SDKAicsManager OpenQuestionnairePage");
    const auto onResult = [](bool isSuccess) {
        NYX_LOG("Android QuestionnaireSubmitListener onResult isSuccess: {0}", isSuccess);
    };
    const std::string none;
    CallLibrary("openQuestionnaire", questionnaireId, distributeId, none, none, none,
                ResultListener("IQuestionnaireSubmitListener", onResult));
}

void SDKAicsManager::ScreenProtectionSetUp(const ScreenShotCallback& /*callback*/) {
    NYX_LOG("SDKAicsManager ScreenProtectionSetUp");
    if (GlobalUtil::sIsDebugMode) {
        NYX_LOG("SDKAicsManager ScreenProtectionSetUp skipped in debug mode");
        return;
    }
    CallLibrary("screenProtectionSetUp");
}

void SDKAicsManager::ScreenProtectionClear() {
    NYX_LOG("SDKAicsManager ScreenProtectionClear");
    CallLibrary("screenProtectionClear");
}

void SDKAicsManager::Reports(const std::string& reportedId, const std::string& content, const std::string& reason,
                             const std::string& place, const std::string& serverId, const std::string& reportedName,
                             const std::string& reportedLan, const std::string& remark, int64_t reportedTalkAt,
                             ReportCallback callback) {
    const SDKCharacterInfo& character = SDKContext::Instance().CharacterInfo();
    if (Base::IsBlank(character.CharacterId)) {
        if (callback) {
            NyxThreadMgr::RunInMainThread([callback] { callback(false, "need login first."); });
        }
        return;
    }
    m_ReportCallback = std::move(callback);
    const auto onResult = [this, run = RunTicket::Current()](bool isSuccess, const std::string& message) {
        NYX_LOG("Android ReportListener onResult isSuccess: {0}", isSuccess);
        Deliver(run, "A report", m_ReportCallback, isSuccess, message);
    };
    CallLibrary("report", character.NickName, reportedId, reportedName, content, reason, place, serverId, reportedLan,
                remark, reportedTalkAt, ResultListener("IReportResultListener", onResult));
}

} // namespace NYX
