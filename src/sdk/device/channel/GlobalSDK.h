#pragma once

#include "base/Immortal.h"
#include "platform/java/Object.h"
#include "platform/java/Proxy.h"
#include "sdk/core/ResultCallbacks.h"
#include "sdk/core/pay/ProductDetail.h"
#include "sdk/core/pay/SDKPayV3Proxy.h"
#include "sdk/device/channel/NativeCallbacks.h"

#include <optional>
#include <string>
#include <vector>

namespace NYX {

/// The bridge to the studio's global channel: its configuration and custom parameters for every build, and for builds
/// sold outside the mainland the login-platform sheet, code results, toasts, the UI language, the payment provider's
/// id and the store's start. Any thread; callbacks run on the main thread.
///
/// Without the channel each call does nothing and answers false or nothing, and a callback hears 2005; the sheet's
/// callback then never hears.
class GlobalSDK {
public:
    static constexpr const char* LABEL_ANDROID_GLOBAL_LANGUAGE = "NyxAndroidGlobalLanguage";
    static constexpr const char* TOAST_LOGIN_FAILED = "LoginFailed";

    [[nodiscard]] static GlobalSDK& Instance();

    void NotifyGetCodeResult(bool isSuccess, int errorCode, const std::string& message);
    /// Needs nothing of Java: it answers 2000 with `args` at once.
    bool InitialForAuth(OnNyxSDKFinish<std::string> callback, const std::optional<std::string>& args, bool force);
    bool InitialForPay(OnNyxSDKFinish<std::string> callback);
    /// The older form of InitialForPay.
    bool Initial(OnNyxSDKFinish<std::string> callback, const std::optional<std::string>& args, bool force);

    /// The custom parameter "PayProvider", or else the channel's choice; empty without the channel.
    [[nodiscard]] std::string GetGlobalPayProvider();
    /// A blank language clears the choice.
    bool SetUiLanguage(const std::string& language);
    [[nodiscard]] std::string GetLatestUiLanguage(const std::string& def);

    /// Nothing without the channel. A Java failure is thrown.
    [[nodiscard]] std::optional<std::string> GetCustomParams(const std::string& key);
    /// The channel's configuration, a JSON object; nothing without the channel, empty when it fails.
    [[nodiscard]] std::optional<std::string> GetXmlConfigString();

    bool Toast(const std::string& key, const std::string& errorMsg);
    /// 2000 with the chosen platform, or 2003 when the player closed the sheet.
    bool SelectLoginPlatform(const std::string& selectOptionJson, OnNyxSDKFinish<std::string> callback);
    bool DismissSelectLoginPlatforms();

    // The payment operations, forwarded to the channel registered under the global pay provider. Each answers
    // whether there is one; without one a callback hears (-1, message, empty text).
    bool GlobalPayInit(SDKPayV3Proxy::InitCallBack callBack, const Base::Value& extension);
    bool GetGlobalProductList(const std::vector<std::string>& products, SDKPayV3Proxy::GetProductListCallBack callBack,
                              const Base::Value& extension);
    bool GlobalBuy(BuyItemInfoPtr info, const std::string& orderID, SDKPayV3Proxy::BuyItemCallBack callBack,
                   const Base::Value& extension);
    bool GlobalConsumeProduct(const std::string& productID, const std::string& nyxOrderID,
                              const Base::Value& extensions);
    bool GlobalVerifySuccess(const std::string& productID, const std::string& nyxOrderID,
                             const Base::Value& extensions);
    [[nodiscard]] std::string GlobalCreatePayload(const BuyItemInfo& info, const std::string& jsonParam);

    /// The channel's store prices the products: the callback hears 0 and the store's product objects when the channel
    /// answers 2000, else -1 and whatever list came; 6 without the channel. An absent id list goes as an empty one.
    bool QueryProductDetailsAsync(const std::optional<std::vector<std::string>>& inAppProducts,
                                  const std::optional<std::vector<std::string>>& subsProducts,
                                  BuyListCallBack callBack);
    /// Opens the store's purchase of `productId`; the callback hears the channel's code and the purchase, if any. A
    /// Java failure gives false and no answer; without the channel it hears (false, 2005).
    bool LaunchBillingFlow(const std::string& productId, const std::optional<std::string>& obfuscatedAccountId,
                           const std::optional<std::string>& obfuscatedProfileId,
                           OnNyxSDKFinish<std::optional<ProductDetail>> callback,
                           const Java::Object& androidActivity = nullptr);

    bool SetPayVerifyDedupEnabled(bool enabled);
    /// The outcome is not reported: the store settles it.
    bool ConsumePurchaseProduct(const std::string& consumingProductJson, OnNyxFinish<std::string> callback);

private:
    friend class Base::Immortal<GlobalSDK>;
    GlobalSDK() = default;

    [[nodiscard]] Java::Object GetAndroidChannelObject();
};

/// How the global channel calls back into the SDK: to read a parameter, to verify a purchase and to leave a key step
/// in the collector.
class NativeInvoker final : public Java::Proxy {
public:
    NativeInvoker();

    /// Hands a purchase that the channel's store reports to the payment manager's verification, and its answer back
    /// to `callback`'s "onSdkFinish". True at once.
    static bool VerifyPurchaseOrder(const std::string& orderJson, const Java::Object& callback);
};

/// Reads the store's product list on Java's thread and answers it on the main thread.
class OnNativeProductDetailsResponseListener final : public OnAndroidNativeSDKFinish {
public:
    explicit OnNativeProductDetailsResponseListener(BuyListCallBack callback) : m_Callback(std::move(callback)) {}

    void OnNativeSdkFinish(int code, const std::string& errorMessage, const std::string& data) override;

private:
    const BuyListCallBack m_Callback;
};

/// Reads the store's purchase on Java's thread and answers it on the main thread.
class OnNativeProductPurchaseResponseListener final : public OnAndroidNativeSDKFinish {
public:
    explicit OnNativeProductPurchaseResponseListener(OnNyxSDKFinish<std::optional<ProductDetail>> callback)
        : m_Callback(std::move(callback)) {}

    void OnNativeSdkFinish(int code, const std::string& errorMessage, const std::string& data) override;

private:
    const OnNyxSDKFinish<std::optional<ProductDetail>> m_Callback;
};

} // namespace NYX
