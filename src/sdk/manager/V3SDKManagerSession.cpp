// The hub's stored login, and what it passes on to the gateway and the distribution channel.
#include "base/codec/Json.h"
#include "base/text/Strings.h"
#include "platform/engine/Log.h"
#include "platform/engine/Preferences.h"
#include "platform/storage/ProtectedStorage.h"
#include "sdk/account/AntiAddictionManager.h"
#include "sdk/account/EntranceResult.h"
#include "sdk/account/SDKGateway.h"
#include "sdk/core/ClientConfig.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/Hooks.h"
#include "sdk/core/SessionSnapshot.h"
#include "sdk/core/http/FallbackRequest.h"
#include "sdk/core/json/Convert.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/device/channel/NyxSdk.h"
#include "sdk/manager/V3SDKManager.h"

namespace NYX {
namespace {

using Engine::Preferences;
using Engine::ProtectedStorage;

/// A record and the transport's message, or else why there is none.
template <class Record>
struct Parsed {
    std::string Message;
    // Null marks a failure. The callers derive their success flag from it, so returning a message
    // alone is enough to report an error.
    std::shared_ptr<Record> Value = nullptr;
};

Parsed<EntranceResult> ParseEntrance(const std::string& message, const std::optional<std::string>& content) {
    if (!content || Base::IsBlank(*content)) {
        return {"result is empty"};
    }
    try {
        const Base::Value reply = PlainJSON::Deserialize(*content);
        if (!reply.IsMap() || reply.AsMap().empty()) {
            return {"parse json error"};
        }
        // A reply can arrive well and still carry a refusal: {"error_code":5,"error_msg":"busy"}
        // gives the message "busy" and no record, and an error_msg that is not text gives an empty
        // message.
        if (reply.Find("error_code")) {
            const Base::Value& reason = reply.AsMap().At("error_msg");
            return {reason.IsText() ? reason.AsText() : ""};
        }
        // The PlainJSON tree serves only the checks above. The record is built from a second parse
        // of the same content.
        return {message, std::make_shared<EntranceResult>(EntranceResult::From(Base::Json::Parse(*content)))};
    } catch (const std::exception& error) {
        const std::string reason = std::string("get entrance cause exception, e=") + error.what();
        NYX_LOG(reason);
        return {reason};
    }
}

Parsed<ClientConfig> ParseClientConfig(const std::string& message, const std::optional<std::string>& content) {
    if (!content) {
        return {"null content"};
    }
    if (Base::IsBlank(*content)) {
        return {"empty data"};
    }
    const Base::Value reply = PlainJSON::Deserialize(*content);
    if (!reply.IsMap()) {
        return {"null dic"};
    }
    // Here the whole reply becomes the message, where ParseEntrance picks out error_msg alone.
    if (reply.Find("error_code")) {
        return {*content};
    }
    try {
        // value() throws when the conversion yields nothing, so one unusable key rejects the whole
        // record as incomplete through the catch below.
        const auto text = [&](std::string_view key) { return Convert::ToText(reply[key]).value(); };
        // The configuration is passed on as JSON text, not as a parsed tree.
        return {message, std::make_shared<ClientConfig>(text("s3_ak"), text("s3_sk"), text("s3_session_token"),
                                                        PlainJSON::Serialize(reply.AsMap().At("config")))};
    } catch (const std::exception&) {
        return {"incomplete client config"};
    }
}

} // namespace

// Hands the gateway's answer to the caller as it comes. GetPackagedEntrance is the variant that
// parses it into a record.
void V3SDKManager::GetEntrance(EntranceCallBack entranceCallBack, const std::string& udid) {
    SDKGateway::GetEntrance(std::move(entranceCallBack), udid);
}

void V3SDKManager::GetPackagedEntrance(EntranceResultCallback callback, const std::string& udid) {
    SDKGateway::GetEntrance(
        [callback = std::move(callback)](bool success, const std::string& message,
                                         const std::optional<std::string>& content) {
            NYX_LOG("GetEntrance success={0} message={1} content={2}", success, message, content.value_or(""));
            // After a failed transport the content is not looked at: the transport's message goes
            // through unchanged with a null record.
            const auto parsed = success ? ParseEntrance(message, content) : Parsed<EntranceResult>{message};
            if (callback) {
                // The flag follows the record and not the transport, so a reply that arrived but
                // holds an error_code or broken JSON is reported as a failure.
                callback(parsed.Value != nullptr, parsed.Message, parsed.Value);
            }
        },
        udid);
}

void V3SDKManager::GetClientConfig(const std::string& udid, ClientConfigCallBack callBack) {
    // The transport's success flag is left unnamed because the outcome rests on the content alone:
    // without content the caller hears "null content", whatever the transport's message was. That
    // message is passed on only with a complete record.
    SDKGateway::GetClientConfig(udid, [callBack = std::move(callBack)](bool, const std::string& message,
                                                                       const std::optional<std::string>& content) {
        if (callBack) {
            const auto parsed = ParseClientConfig(message, content);
            callBack(parsed.Value != nullptr, parsed.Message, parsed.Value);
        }
    });
}

void V3SDKManager::ExitGame(ManagerCallback callback) {
    NyxSdk::ExitGame(std::move(callback));
}

bool V3SDKManager::HasChannelExitDialog() {
    return NyxSdk::HasChannelExitDialog();
}

void V3SDKManager::SetCommonCallback(const Login::ExitCallBack& callBack) {
    NYX_LOG("Set common callback.{0}", callBack != nullptr);
    // One callback serves all four sources of a forced exit: three channel listeners and the
    // anti-addiction manager. Keep them in step, or one reason to leave would reach an outdated
    // callback or none.
    NyxSdk::SetAntiAddictionListener(callBack);
    NyxSdk::SetMustUpdateListener(callBack);
    NyxSdk::SetRejectPrivacyListener(callBack);
    AntiAddictionManager::Instance().ExitCallBack = callBack;
}

void V3SDKManager::SetOnLogoutRequestedCallback(std::function<void()> callBack) {
    // Logged before the move below, after which callBack no longer tells whether one was given.
    NYX_LOG("Set on logout requested callback.{0}", callBack != nullptr);
    NyxSdk::SetOnLogoutRequestedCallback(std::move(callBack));
}

void V3SDKManager::SetGooglePlayServiceCheck(bool enable) {
    GlobalUtil::sGooglePlayServiceCheck = enable;
}

void V3SDKManager::SetInternalLogEnable(bool enable) {
    LogUtil::SetInternalLogEnable(enable);
}

void V3SDKManager::CancelRequest(const std::shared_ptr<FallbackRequest>& request) {
    // A null request is ignored, so a caller may cancel without checking whether one was ever
    // started.
    if (request) {
        request->Abort();
    }
}

} // namespace NYX
