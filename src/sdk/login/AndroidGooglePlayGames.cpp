#include "sdk/login/AndroidGooglePlayGames.h"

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

} // namespace NYX
