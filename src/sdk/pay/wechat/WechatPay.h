#pragma once

#include "platform/java/Object.h"
#include "sdk/core/pay/SDKPayV3Proxy.h"
#include "sdk/core/util/KeptActivity.h"
#include "sdk/pay/SDKPayV3.h"
#include "sdk/pay/WalletPayments.h"

#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace NYX {

/// The studio's Java wrapper of WeChat's app payment: what this channel calls of it. The listener, a proxy of
/// ListenerInterface, hears onInitCallBack(code, message) and onBuyItemCallBack(code, message, orderText) on the
/// wrapper's thread, 0 meaning success.
class WechatPayWrapper {
public:
    static constexpr const char* JavaClass = "com.nyx.sdk.pay.wechat.WechatSDK";
    static constexpr const char* ListenerInterface = "com.nyx.sdk.pay.wechat.WechatListener";

    static void Initialize(const Java::Object& activity, const std::string& appId, const Java::Object& listener);
    /// `prepay` is the pay service's prepay record, as it came.
    static void BuyItem(const std::string& prepay, const std::string& orderId);
};

/// Sells through WeChat's app payment. The pay service prepares each payment; the wrapper reports the outcome with the
/// order text that goes to verification, and waits in its cache until the pay service has accepted it. Only the latest
/// Init and Buy are answered: the wrapper has one listener.
class WechatPay final : public SDKPayV3Proxy {
public:
    explicit WechatPay(std::string mode) : SDKPayV3Proxy(std::move(mode)) {}

    /// Registers the one channel at start; later calls do nothing.
    static void BootstrapInit();

    void Init(InitCallBack callBack, const Base::Value& extension) override;
    /// The ids asked for, in order, with no prices: WeChat has no catalogue.
    void ProductList(const std::vector<std::string>& products, GetProductListCallBack callBack,
                     const Base::Value& extension) override;
    /// `extension` is the pay service's order reply, whose "prepay_info" the wrapper takes.
    void Buy(BuyItemInfoPtr info, const std::string& orderID, BuyItemCallBack callBack,
             const Base::Value& extension) override;
    /// "mch_id" and "order_id" of the wrapper's order text, as Base64 pairs.
    [[nodiscard]] std::string CreatePayload(const BuyItemInfo& info, const std::string& jsonParam) override;
    /// Forgets the kept payment: the pay service has accepted it.
    void VerifySuccess(const std::string& productID, const std::string& nyxOrderID,
                       const Base::Value& extensions) override;

private:
    /// What the wrapper reported, on the main thread while this channel's run goes on.
    void OnInit(int code, const std::string& message);
    void OnBuyItem(WalletPayments& payments, int code, const std::string& message, const std::string& data);

    std::mutex m_Mutex;
    InitCallBack m_InitCallBack;
    BuyItemCallBack m_BuyItemCallBack;
    KeptActivity m_Activity;
    Java::Object m_Listener;
    WalletPayments m_Payments{Provider::WECHAT, "NYX_WECHAT_PATH", "TimerId_WechatPay_HeartBeat"};
};

/// The studio's Java wrapper of WeChat's web payment page. Its listeners are proxies of ListenerInterface and hear
/// onSdkFinish(code, errorMessage, data) on the wrapper's thread, 2000 meaning the page finished.
class WechatPayH5Wrapper {
public:
    static constexpr const char* JavaClass = "com.nyx.sdk.pay.wechat.h5.WechatSDKH5";
    static constexpr const char* ListenerInterface = "com.nyx.sdk.core.OnSDKFinish";

    /// Throws when the device has no wrapper.
    WechatPayH5Wrapper();

    bool Init(const std::optional<std::string>& extension, const Java::Object& listener) const;
    bool Buy(const Java::Object& activity, const std::string& purchase, const Java::Object& listener) const;

private:
    Java::Object m_Object;
};

/// Sells through WeChat's web payment. When the page has finished, the pay service is asked for the order's trade
/// state once a second, one request at a time, until it names one or five answers have named none. From the page's
/// finish the payment waits in its cache, unconfirmed, so that a quit or a kill during the poll loses nothing: the
/// start and the heartbeat ask again for the state of each such one that no poll is asking about, verify it when it
/// was paid and forget it when it names another. A paid order waits there until the pay service has accepted it.
class WechatPayH5 final : public SDKPayV3Proxy {
public:
    static constexpr const char* TimerId = "TimerId_WechatPayH5";
    static constexpr int MaxPolls = 5;

    explicit WechatPayH5(std::string mode);

    /// Registers the one channel at start; later calls do nothing.
    static void BootstrapInit();

    void Init(InitCallBack callBack, const Base::Value& extension) override;
    void ProductList(const std::vector<std::string>& products, GetProductListCallBack callBack,
                     const Base::Value& extension) override;
    /// `extension` is the pay service's order reply, handed to the page with the payment host as "Referer".
    void Buy(BuyItemInfoPtr info, const std::string& orderID, BuyItemCallBack callBack,
             const Base::Value& extension) override;
    [[nodiscard]] std::string CreatePayload(const BuyItemInfo& info, const std::string& jsonParam) override;
    /// Forgets the kept payment: the pay service has accepted it.
    void VerifySuccess(const std::string& productID, const std::string& nyxOrderID,
                       const Base::Value& extensions) override;

    /// One request for the order's WeChat trade state; true once it is sent.
    static bool FetchWechatOrderStatus(const std::string& orderId, SDKPayV3::SDKPayV3CallBack callBack);
    /// The wrapper's 2000-based codes as payment results.
    [[nodiscard]] static SDKPayV3ErrorCode ConvertCode(int code);

private:
    /// The wrapper, made at the first Init; null while none ran or when the device has none.
    struct Bridge {
        std::shared_ptr<WechatPayH5Wrapper> Wrapper;
    };

    /// Asks for the trade state of a payment kept unconfirmed. Main thread.
    void Check(const std::string& orderId, const std::string& order);
    /// The trade state that the check heard, blank for none, while this channel's run goes on.
    void OnChecked(WalletPayments& payments, const std::string& orderId, const std::string& order,
                   const std::string& state, const std::string& message);

    std::mutex m_Mutex;
    std::shared_ptr<Bridge> m_Bridge;
    /// The kept payments whose state is being asked for.
    std::set<std::string> m_Checking;
    WalletPayments m_Payments{Provider::WECHAT_H5, "NYX_WECHATH5_PATH", "TimerId_WechatPayH5_HeartBeat"};
};

} // namespace NYX
