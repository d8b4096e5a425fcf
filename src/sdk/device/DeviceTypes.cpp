#include "sdk/device/DeviceTypes.h"

#include "base/reflect/Class.h"
#include "sdk/core/foundation/Foundation.h"
#include "sdk/core/foundation/ZROpenUDID.h"
#include "sdk/device/channel/NyxSdk.h"
#include "sdk/device/channel/SDKAuthParameterTool.h"

namespace NYX {

void RegisterDeviceTypes() {
    Reflect::Enum<Foundation::CheckEmulatorResult>().Values({"Null", "Failed", "False", "True"},
                                                            static_cast<int>(Foundation::CheckEmulatorResult::Null));
    Reflect::Enum<Foundation::AndroidScreenAngle>().Values({"Angle_0", "Angle_90", "Angle_180", "Angle_270"});
    Reflect::Enum<Foundation::RenderQuality>().Values({"LowQuality", "MediumQuality", "HighQuality"});
    Reflect::Enum<ZROpenUDID::UdidStatus>().Values({"Undo", "Doing", "Finish"});
    Reflect::Enum<NyxSdk::Action>().Values(
        {"Init", "LoginInit", "Login", "LoginRefreshToken", "Logout", "Pay", "IsChannelHasExitDialog", "Exit",
         "InitLogin", "PayInit", "PayBuyItem", "PayConsume", "PayProductList", "PayVerifySuccess", "QueryPurchase",
         "SetLoginExtraInfo", "SetPayExtraInfo", "setPayListener", "setLoginListener"});
    Reflect::Enum<AuthParameterKey>().Values({"SupportPlatform",
                                              "CheckRealName",
                                              "CheckAntiAddiction",
                                              "CheckPhoneBind",
                                              "WechatAppId",
                                              "WechatUniversalLink",
                                              "AliAuthAppKey",
                                              "AliAuthTitle",
                                              "AliAuthPrivacyName",
                                              "AliAuthPrivacyUrl",
                                              "GoogleClientId",
                                              "GooglePlayGamesClientId",
                                              "TwitterClientId",
                                              "TwitterClientSecret",
                                              "TwitterRedirectUrl",
                                              "LineChannelId",
                                              "LineUniversalLink",
                                              "UserAgreement",
                                              "PrivacyPolicy",
                                              "PreferPlatform",
                                              "UserDefinedLanguage",
                                              "AutoBinding",
                                              "AutoBindingWithGooglePlayGames",
                                              "PayProvider",
                                              "VKAppId",
                                              "VKClientSecret",
                                              "GoogleClientSecret",
                                              "FacebookClientSecret",
                                              "UrlScheme",
                                              "CatappultPublicKey",
                                              "EUPrivacyPolicy",
                                              "CheckVietnamRealName",
                                              "VietnamRealNameToken"});
}

} // namespace NYX
