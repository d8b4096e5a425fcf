#pragma once

#include "base/Value.h"
#include "sdk/core/TextMap.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace NYX {

/// The result of every payment operation. The numbers are the pay service's and the game's; 9 is unused.
enum class SDKPayV3ErrorCode : int32_t {
    IAS_ERROR_UNKNOWN_ERROR = -1,
    IAS_SUCCESS = 0,
    IAS_ERROR_NO_ERROR = 0,
    IAS_ERROR_PAYMENT_IS_PAYING = 1,
    IAS_ERROR_PAYMENT_IS_CANCEL = 2,
    IAS_ERROR_MISSING_PARAMETER = 3,
    IAS_ERROR_GOOGLE_SDK_ERROR = 4,
    IAS_ERROR_APPLE_SDK_ERROR = 5,
    IAS_ERROR_JSON_ERROR = 6,
    IAS_ERROR_CANCEL_ORDER_FAILURE = 7,
    IAS_ERROR_CREATE_ORDER_FAILURE = 8,
    PAY_CP_PRODUCT_NOT_EXIST = 10,
    PAY_CP_CHANNEL_NOT_EXIST = 11,
    IAS_IN_PROGRESS = 12,
    IOS_ORDER_UNCONFIRMED = 30,
    IOS_ORDER_NOT_FOUND = 31,
    GPLAY_ORDER_UNCONFIRMED = 32,
    GPLAY_ORDER_NOT_FOUND = 33,
    HUAWEIHMS_USER_NOT_LOGIN = 34,
    HUAWEIHMS_AREA_NOT_SUPPORTED = 35,
    NOT_INSTALL_DEPEND_APP = 36,
    TIME_OUT = 37,
    GPLAY_STORE_NOT_SUPPORT = 38,
    IOS_ORDER_NO_TRANSACTION_IDENTIFIER_NO_ORIGINAL_TRANSACTION = 1032,
    IOS_ORDER_NO_TRANSACTION_IDENTIFIER_HAS_ORIGINAL_TRANSACTION = 1033,
};

/// The member's name, as log lines and collector records write a code; 0 is "IAS_SUCCESS", and a number that names
/// no member is written as the number.
[[nodiscard]] std::string CodeName(SDKPayV3ErrorCode code);

/// The web checkout's payment methods.
enum class AggregatePayment : int32_t { Xsolla = 0, Paypal = 1, Adyen = 2, Airwallex = 3 };

/// The payment settings that the game hands to SDKPayV3::Init; the channels read the last one given.
class PayConfig {
public:
    /// The environment texts of the pay services.
    struct PayEnv {
        static constexpr const char* FlexionEnvTest = "test";
        static constexpr const char* FlexionEnvLive = "live";
        static constexpr const char* PaypalEnvLive = "live";
        static constexpr const char* PaypalEnvSandbox = "sandbox";
        static constexpr const char* AliPayOnline = "online";
        static constexpr const char* AliPaySandbox = "sandbox";
        static constexpr const char* AggregateTest = "TEST";
        static constexpr const char* AggregateLive = "LIVE";
    };

    std::string PayEnvironment;
    std::string AliPayAppId;
    /// A secret that the game hands over at run time; never shown.
    std::string AliPayPrivateKey;
    std::vector<AggregatePayment> AggregatePaymentFilter;
    std::string PaypalClientId;
    /// A secret that the game hands over at run time; never shown.
    std::string PaypalSecret;
    std::string WechatAppId;
    std::string CatapplutPublicKey;

    void SetPayEnv(std::string env) { PayEnvironment = std::move(env); }
    [[nodiscard]] const std::string& GetPayEnv() const noexcept { return PayEnvironment; }
    /// Where the web checkout returns to: the address of the web-pay service at the moment of asking.
    [[nodiscard]] static std::string PayH5ReturnUrl();
    /// For log lines: the secrets show as a mask when set.
    [[nodiscard]] std::string ToString() const;
};

/// One purchase as the game asks for it and as the manager enriches it. Shared: the manager, the order list and the
/// channel all work on the one record of a purchase.
struct BuyItemInfo {
    std::string ClientID;
    std::string AccountID;
    std::string ServerID;
    std::string Provider;
    /// The store's purchase token, when there is one: a secret, masked in ToString.
    std::string PayToken;
    std::string ProductID;
    std::string Quantity;
    /// The game's own product key, "cp_product" of the server's product list.
    std::string CPProduct;
    std::string CharacterID;
    std::string ExtensionInfo;
    std::string ShopProductKey;
    std::string PrepayInfo;
    std::string ProductName;
    std::string Currency;
    std::string Price;
    std::string UrlScheme;
    std::string CountryCode;
    std::string PaymentURL;
    std::string OrderUUID;
    std::string ExtraInfo;
    std::string H5CustomUrl;

    /// Reads the fourteen stored keys; a missing one throws KeyNotFoundException.
    [[nodiscard]] static std::shared_ptr<BuyItemInfo> DictToBuyItemInfo(const TextMap& data);
    /// Reads the fourteen stored keys; what is missing, or no map at all, reads as empty.
    [[nodiscard]] static std::shared_ptr<BuyItemInfo> DictToBuyItemInfo(const Base::ValueMap* data);
    /// The fourteen stored keys. Price, currency and product name go under "price", "currency" and "productName",
    /// which the readers do not take back: stored orders have always been written so.
    [[nodiscard]] static TextMap DictFromBuyItemInfo(const BuyItemInfo* info);
    /// For log lines, with the purchase token masked.
    [[nodiscard]] std::string ToString() const;
};

using BuyItemInfoPtr = std::shared_ptr<BuyItemInfo>;

/// A product of the server's list: a JSON object shared between the parsed list and whoever prices it.
using ProductRecord = std::shared_ptr<Base::ValueMap>;
using ProductRecords = std::vector<ProductRecord>;

} // namespace NYX
