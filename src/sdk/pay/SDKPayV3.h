#pragma once

#include "base/Value.h"
#include "base/async/Task.h"
#include "sdk/core/ResultCallbacks.h"
#include "sdk/core/http/Http2.h"
#include "sdk/core/names/Names.h"
#include "sdk/core/pay/SDKPayV3Proxy.h"
#include "sdk/pay/PayFiles.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace NYX {

/// The payment manager that the game calls: a provider's channel set up, the server's products priced by the store,
/// purchases run through a server order and the store, and paid purchases verified with the pay service until it
/// confirms them. Every answer reaches its callback once.
///
/// The game calls it on the main thread; the channels may call HandleVerifyOrder and the cache operations from any
/// thread. Paid purchases wait in the caches of PayFiles until the pay service has confirmed them.
class SDKPayV3 {
public:
    using GeneralCallback =
        std::function<void(SDKPayV3ErrorCode code, const std::string& message, const Base::Value& data)>;
    /// Nothing for the list on a failure; the items are the server's product objects.
    using GetProductListCallBack = BuyListCallBack;
    using BuyItemCallBack = GeneralCallback;
    /// A pay-server request's answer: the reply body is its data.
    using SDKPayV3CallBack = Http2::RequestCallBack;
    using Headers = Base::ValueMap;

    /// The "pay_status" of a payment report.
    enum class SDKPayLogStatus : int32_t { PayFailed = 0, PaySuccess = 1, PayCancel = 2 };

    static constexpr Names::ServerName ServerName = Names::ServerName::Pay;
    /// Requests one verification sends at most: the first and nine retries.
    static constexpr int32_t VERIFY_ORDER_RETRY_MAX = 10;
    static constexpr const char* ORDER_CANCEL = "ORDER_CANCEL";
    static constexpr const char* ORDER_TIME = "ORDER_TIME";
    static constexpr int64_t OrderExpiryDays = 3;

    /// The ids given to the last Init.
    [[nodiscard]] static SDKPayV3& SharedManager();
    std::string ClientID;
    std::string CharacterID;

    static void Log(const std::string& /*message*/) {}

    // Set-up and product lists.
    static void Init(const std::string& clientID, const std::string& provider, const std::string& characterID,
                     GeneralCallback callback, const Base::Value& extension = {});
    /// Also keeps `payConfig`, which may be null, for the channels.
    static void Init(const std::string& clientID, const std::string& provider, const std::string& characterID,
                     GeneralCallback callback, std::shared_ptr<PayConfig> payConfig, const Base::Value& extension);
    static void GetProductList(const std::optional<std::string>& provider, GetProductListCallBack callBack,
                               const std::string& productGroupName, const Base::Value& extension,
                               const std::string& countryCode);
    static void GetAllProductList(const std::optional<std::string>& provider, GetProductListCallBack callBack,
                                  const std::string& productGroupName, const Base::Value& extension,
                                  const std::string& countryCode = {});
    static void GetProductsList(const std::optional<std::string>& provider, OnSkuDetailsQueryResponse callBack,
                                const std::string& productGroupName, const Base::Value& extension,
                                const std::string& countryCode);
    static void GetBuyList(const std::string& ClientID, const std::string& Provider, SDKPayV3CallBack CallBack,
                           const std::string& UserID, const std::string& productGroupName,
                           const std::string& countryCode);
    static void GetServerInfo(SDKPayV3CallBack CallBack);
    static void GetServerStatus(SDKPayV3CallBack CallBack);

    // Purchases and verification.
    static void BuyItem(BuyItemInfoPtr info, BuyItemCallBack callBack, const std::string& productGroupName,
                        const std::string& extension);
    /// `data` is the paid purchase as a JSON object text with at least "order_id" and "product_id". The answer is
    /// (true, 2000) once accepted, (true, 2001) when refused, (false, 2008) after VERIFY_ORDER_RETRY_MAX failed
    /// requests and (true, 2009) when the request could not be made.
    static void HandleVerifyOrder(const std::string& data, const std::string& provider,
                                  OnNyxFinish<std::string> callback, const Headers& headers = {});
    static void VerifyOrder(const std::string& ClientID, const std::string& Provider, const std::string& PayToken,
                            const std::string& ProductID, const std::string& Quantity, const std::string& Payload,
                            const std::string& CPProduct, SDKPayV3CallBack CallBack, const std::string& ExtensionInfo,
                            const Headers& headers);
    static void HonourExtWithOrderId(const std::string& provider, const std::string& orderId,
                                     const std::string& iapInfo, SDKPayV3CallBack callBack, const Headers& headers);
    static void CancelOrder(const std::string& OrderID, SDKPayV3CallBack CallBack, const std::string& Reason);
    /// Cancels the order on the server and, when that worked, marks it finished in the order list.
    static void HandleCancelOrder(const std::string& orderID, const std::string& reason,
                                  SDKPayV3Proxy::CancelOrderCallBack callBack);
    static void QueryNotVerifyOrder(const std::string& ClientID, const std::string& AccountID,
                                    const std::string& ServerID, const std::string& Provider,
                                    SDKPayV3CallBack CallBack);
    /// Sends a paid purchase kept in the cache at `localOrderFilePath` (`data`, its record as a JSON object text) to
    /// verification, unless a verification of its order from that cache is still running: a start or a heartbeat that
    /// comes meanwhile must not ask the pay service to grant it twice. False when it was not sent for that reason.
    static bool VerifyKeptPayment(const std::string& localOrderFilePath, const std::string& data,
                                  const std::string& provider);
    /// Sends every record of the cache to verification as VerifyKeptPayment does, each with a budget of its own. The
    /// channel removes a record once it is told that the server accepted it.
    static void QueryCacheCompletePaymentAndVerifyOrder(const std::string& localOrderFilePath,
                                                        const std::string& provider);
    /// The order request; its answer reaches `CallBack` once, a failure to build it too.
    static Base::Task<> CreateOrder(std::string ClientID, std::string AccountID, std::string ServerID,
                                    std::string Provider, std::string PayToken, std::string ProductID,
                                    std::string Quantity, std::string ShopProductKey, SDKPayV3CallBack CallBack,
                                    std::string CPProduct, std::string CharacterID, std::string ExtensionInfo,
                                    std::string env, std::string UrlScheme, std::string CountryCode,
                                    std::string productGroupName, std::string h5ReturnUrl);
    /// "iap_data=…&signature=…" of the purchase's JSON, unescaped; empty for no text.
    [[nodiscard]] static std::string CreateIapInfo(const std::string& JsonParam);

    // The order list.
    static void AddOrder(const std::string& orderID, const BuyItemInfoPtr& Info);
    /// Marks the order finished; it stays in the list.
    static void DeleteOrder(const std::string& OrderID);
    [[nodiscard]] static std::optional<Base::ValueMap> GetOrderInfoFromList(const std::string& orderID);

    // The caches of paid purchases.
    /// Appends the record unless one of its "order_id" is there; true either way.
    static bool SaveCompletePayment(const std::string& localOrderFilePath, const PaymentRecord& dict);
    /// Removes the first record of the same "order_id".
    static void DeleteCompletePayment(const std::string& localOrderFilePath, const Base::ValueMap& dict);
    static void SerializeObject(const std::string& localOrderFilePath, const std::optional<PaymentRecords>& data);
    [[nodiscard]] static std::optional<PaymentRecords> DeserializeObject(const std::string& localOrderFilePath);

    // The pay server.
    static void Get(const std::string& Path, Base::ValueMap param, SDKPayV3CallBack CallBack);
    static void Post(const std::string& path, Base::ValueMap param, SDKPayV3CallBack callBack,
                     const Headers& headers = {});
    static void ExceptionUpload(const std::string& Provider, const std::string& ExceptionPayload,
                                SDKPayV3CallBack CallBack);
    /// Fails with the error that stopped it.
    static Base::Task<std::string> CreateChannelExtInfo(std::string provider, std::string urlScheme,
                                                        std::string countryCode, std::string h5ReturnUrl);
    static Base::Task<std::string> GetCountryCodeViaIP();
    static Base::Task<std::string> GetConfigUrl();
    /// The "country_code" text of an "/ipinfo" reply; empty for any other reply, nothing for one that is no text.
    [[nodiscard]] static std::optional<std::string> DealWithResult(const std::optional<std::string>& jsonString);
    /// What the pay service's answer to an order creation holds. An order id shorter than two characters, or one that
    /// is neither a text nor a whole number, is no order; then `Error` is the service's message or says why, and
    /// `HasUnpaid` says the player's open orders must be cancelled.
    struct CreatedOrder {
        std::string OrderId;
        std::string PaymentURL;
        std::string PrepayInfo;
        std::string OrderUUID;
        std::string Error;
        bool HasUnpaid = false;
        [[nodiscard]] bool Created() const { return OrderId.size() >= 2; }
    };
    [[nodiscard]] static CreatedOrder ReadCreatedOrder(std::string_view reply);
    /// The ids of the unpaid orders that the service lists.
    [[nodiscard]] static std::vector<std::string> ReadUnpaidOrders(std::string_view reply);
    /// What the verify answer asks of a purchase: ask again, consume it, keep it as delivered, or leave it refused.
    /// Only an "error_code" that is a text or a whole number is read: of any other kind the reply is not understood,
    /// and the purchase is left as refused, to be sent again later.
    enum class VerifyOutcome { Retry, Consume, Delivered, Refused };
    [[nodiscard]] static VerifyOutcome ReadVerifyReply(std::string_view reply);
    /// True when the honour answer asks for the order to be removed, so that the purchase is consumed.
    [[nodiscard]] static bool HonourRemovesOrder(std::string_view reply);
    /// The payment report after a store purchase. It never throws.
    static void SendPayLog(SDKPayV3ErrorCode error, const std::string& platform, const std::string& orderId,
                           const Base::Value& thirdData);

private:
    static void RequestLog(Base::ValueMap param);
    static void UploadPaySuccessLog(SDKPayV3ErrorCode error, const std::string& platform,
                                    const std::string& platformOrderID, const std::string& thirdOrderID,
                                    const std::string& callbackTime);
};

} // namespace NYX
