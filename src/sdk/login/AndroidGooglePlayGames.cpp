#include "sdk/login/AndroidGooglePlayGames.h"

#include "base/text/Strings.h"
#include "sdk/core/Codes.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/util/CommonUtil.h"
#include "sdk/device/channel/NativeCallbacks.h"

namespace NYX {
namespace {

Java::Object Wrap(OnNyxSDKFinish<std::string> callback) {
    return callback ? Java::Object(std::make_shared<AndroidNativeCallback>(std::move(callback))) : Java::Object();
}

} // namespace

AndroidGooglePlayGames::AndroidGooglePlayGames()
    : m_Java(Java::New("com.nyx.sdk.auth.googleplaygames.GooglePlayGames")) {}

void AndroidGooglePlayGames::CheckAuthenticated(OnNyxSDKFinish<std::string> callback) const {
    m_Java.Call("checkAuthenticated", CommonUtil::GetAndroidCurrentActivity(), Wrap(std::move(callback)));
}

void AndroidGooglePlayGames::RequestServerSideAccess(bool forceRefreshToken,
                                                     OnNyxSDKFinish<std::string> callback) const {
    m_Java.Call("requestServerSideAccess", CommonUtil::GetAndroidCurrentActivity(), forceRefreshToken,
                Wrap(std::move(callback)));
}

void AndroidGooglePlayGames::Init(const std::optional<Base::ValueMap>& initArgs,
                                  OnNyxSDKFinish<std::string> callback) const {
    const std::optional<std::string> args =
        initArgs ? std::optional(PlainJSON::Serialize(*initArgs)) : std::optional<std::string>();
    m_Java.Call("init", CommonUtil::GetAndroidCurrentActivity(), args, Wrap(std::move(callback)));
}

void AndroidGooglePlayGames::LoadCurrentPlayer(OnNyxSDKFinish<std::string> callback) const {
    m_Java.Call("loadCurrentPlayer", CommonUtil::GetAndroidCurrentActivity(), Wrap(std::move(callback)));
}

void AndroidGooglePlayGames::Login(OnNyxSDKFinish<Base::ValueMap> callback) const {
    RequestServerSideAccess(
        false, [self = *this, callback](bool success, int code, const std::string& message, const std::string& data) {
            const std::string authCode = success && code == Codes::CODE_SUCCEED ? data : "";
            if (Base::IsBlank(authCode)) {
                NYX_LOG("Fail login google play games while server side access requested none.");
                return callback(success, code, message, {});
            }
            NYX_LOG("Finish request server sidle access before login google play games.");
            self.LoadCurrentPlayer([callback, authCode](bool loaded, int loadCode, const std::string& loadMessage,
                                                        const std::string& player) {
                NYX_LOG("Finish load current player while login google play games.");
                Base::ValueMap result{{"token", authCode}};
                const std::optional<Base::ValueMap> fields = CommonUtil::String2dict(player);
                const Base::Value* id = fields ? fields->Find("id") : nullptr;
                result.Set("id",
                           id && !id->IsNull() ? Base::Value(PlainJSON::SafeGetString(*fields, "id")) : Base::Value());
                callback(loaded, loadCode, loadMessage, result);
            });
        });
}

} // namespace NYX
