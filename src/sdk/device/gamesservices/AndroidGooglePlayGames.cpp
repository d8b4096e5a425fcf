#include "sdk/device/gamesservices/AndroidGooglePlayGames.h"

#include "base/Exception.h"
#include "base/text/Strings.h"
#include "sdk/core/AnswerOnce.h"
#include "sdk/core/Codes.h"
#include "sdk/core/json/JsonConversions.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/native/CurrentActivity.h"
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
    // The wrapper may answer a step twice: only its first answer goes on, so that the player is loaded once.
    RequestServerSideAccess(false, [self = *this, callback, first = FirstAnswer()](
                                       bool success, int code, const std::string& message, const std::string& data) {
        if (!first.Take()) {
            return;
        }
        const std::string authCode = success && code == Codes::CODE_SUCCEED ? data : "";
        if (Base::IsBlank(authCode)) {
            NYX_LOG("Fail login google play games while server side access requested none.");
            return callback(success, code, message, {});
        }
        NYX_LOG("Finish request server sidle access before login google play games.");
        try {
            self.LoadCurrentPlayer([callback, authCode, firstPlayer = FirstAnswer()](bool loaded, int loadCode,
                                                                                     const std::string& loadMessage,
                                                                                     const std::string& player) {
                if (!firstPlayer.Take()) {
                    return;
                }
                NYX_LOG("Finish load current player while login google play games.");
                Base::ValueMap result{{"token", authCode}};
                const std::optional<Base::ValueMap> fields = CommonUtil::String2dict(player);
                const Base::Value* id = fields ? fields->Find("id") : nullptr;
                result.Set("id",
                           id && !id->IsNull() ? Base::Value(PlainJSON::SafeGetString(*fields, "id")) : Base::Value());
                callback(loaded, loadCode, loadMessage, result);
            });
        } catch (const std::exception& error) {
            // The wrapper failed between its two steps: the login ends here rather than waiting for a player
            // that will never be loaded.
            NYX_ERROR("Fail load current player while login google play games. " + Base::Describe(error));
            callback(false, Codes::CODE_EXCEPTION, Base::Describe(error), {});
        }
    });
}

} // namespace NYX
