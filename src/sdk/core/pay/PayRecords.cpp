#include "sdk/core/pay/PayRecords.h"

#include "base/text/Format.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/log/Secrets.h"
#include "sdk/core/names/Names.h"

#include <array>
#include <span>
#include <utility>

namespace NYX {
namespace {

using Field = std::string BuyItemInfo::*;

/// The keys under which an order is stored, with the fields they read into.
constexpr std::array<std::pair<const char*, Field>, 14> StoredFields{{
    {"ClientID", &BuyItemInfo::ClientID},
    {"AccountID", &BuyItemInfo::AccountID},
    {"ServerID", &BuyItemInfo::ServerID},
    {"Provider", &BuyItemInfo::Provider},
    {"PayToken", &BuyItemInfo::PayToken},
    {"ProductID", &BuyItemInfo::ProductID},
    {"Quantity", &BuyItemInfo::Quantity},
    {"CPProduct", &BuyItemInfo::CPProduct},
    {"CharacterID", &BuyItemInfo::CharacterID},
    {"ExtensionInfo", &BuyItemInfo::ExtensionInfo},
    {"ShopProductKey", &BuyItemInfo::ShopProductKey},
    {"ProductName", &BuyItemInfo::ProductName},
    {"Currency", &BuyItemInfo::Currency},
    {"Price", &BuyItemInfo::Price},
}};

/// The writer's spelling of the last three.
constexpr std::array<std::pair<const char*, Field>, 3> WrittenLowerCase{{
    {"price", &BuyItemInfo::Price},
    {"currency", &BuyItemInfo::Currency},
    {"productName", &BuyItemInfo::ProductName},
}};

constexpr std::array<std::pair<SDKPayV3ErrorCode, const char*>, 24> CodeNames{{
    {SDKPayV3ErrorCode::IAS_ERROR_UNKNOWN_ERROR, "IAS_ERROR_UNKNOWN_ERROR"},
    {SDKPayV3ErrorCode::IAS_SUCCESS, "IAS_SUCCESS"},
    {SDKPayV3ErrorCode::IAS_ERROR_PAYMENT_IS_PAYING, "IAS_ERROR_PAYMENT_IS_PAYING"},
    {SDKPayV3ErrorCode::IAS_ERROR_PAYMENT_IS_CANCEL, "IAS_ERROR_PAYMENT_IS_CANCEL"},
    {SDKPayV3ErrorCode::IAS_ERROR_MISSING_PARAMETER, "IAS_ERROR_MISSING_PARAMETER"},
    {SDKPayV3ErrorCode::IAS_ERROR_GOOGLE_SDK_ERROR, "IAS_ERROR_GOOGLE_SDK_ERROR"},
    {SDKPayV3ErrorCode::IAS_ERROR_APPLE_SDK_ERROR, "IAS_ERROR_APPLE_SDK_ERROR"},
    {SDKPayV3ErrorCode::IAS_ERROR_JSON_ERROR, "IAS_ERROR_JSON_ERROR"},
    {SDKPayV3ErrorCode::IAS_ERROR_CANCEL_ORDER_FAILURE, "IAS_ERROR_CANCEL_ORDER_FAILURE"},
    {SDKPayV3ErrorCode::IAS_ERROR_CREATE_ORDER_FAILURE, "IAS_ERROR_CREATE_ORDER_FAILURE"},
    {SDKPayV3ErrorCode::PAY_CP_PRODUCT_NOT_EXIST, "PAY_CP_PRODUCT_NOT_EXIST"},
    {SDKPayV3ErrorCode::PAY_CP_CHANNEL_NOT_EXIST, "PAY_CP_CHANNEL_NOT_EXIST"},
    {SDKPayV3ErrorCode::IAS_IN_PROGRESS, "IAS_IN_PROGRESS"},
    {SDKPayV3ErrorCode::IOS_ORDER_UNCONFIRMED, "IOS_ORDER_UNCONFIRMED"},
    {SDKPayV3ErrorCode::IOS_ORDER_NOT_FOUND, "IOS_ORDER_NOT_FOUND"},
    {SDKPayV3ErrorCode::GPLAY_ORDER_UNCONFIRMED, "GPLAY_ORDER_UNCONFIRMED"},
    {SDKPayV3ErrorCode::GPLAY_ORDER_NOT_FOUND, "GPLAY_ORDER_NOT_FOUND"},
    {SDKPayV3ErrorCode::HUAWEIHMS_USER_NOT_LOGIN, "HUAWEIHMS_USER_NOT_LOGIN"},
    {SDKPayV3ErrorCode::HUAWEIHMS_AREA_NOT_SUPPORTED, "HUAWEIHMS_AREA_NOT_SUPPORTED"},
    {SDKPayV3ErrorCode::NOT_INSTALL_DEPEND_APP, "NOT_INSTALL_DEPEND_APP"},
    {SDKPayV3ErrorCode::TIME_OUT, "TIME_OUT"},
    {SDKPayV3ErrorCode::GPLAY_STORE_NOT_SUPPORT, "GPLAY_STORE_NOT_SUPPORT"},
    {SDKPayV3ErrorCode::IOS_ORDER_NO_TRANSACTION_IDENTIFIER_NO_ORIGINAL_TRANSACTION,
     "IOS_ORDER_NO_TRANSACTION_IDENTIFIER_NO_ORIGINAL_TRANSACTION"},
    {SDKPayV3ErrorCode::IOS_ORDER_NO_TRANSACTION_IDENTIFIER_HAS_ORIGINAL_TRANSACTION,
     "IOS_ORDER_NO_TRANSACTION_IDENTIFIER_HAS_ORIGINAL_TRANSACTION"},
}};

const char* MaskIfSet(const std::string& secret) {
    return secret.empty() ? "" : SecretMask;
}

} // namespace

std::string CodeName(SDKPayV3ErrorCode code) {
    for (const auto& [member, name] : CodeNames) {
        if (member == code) {
            return name;
        }
    }
    return std::to_string(static_cast<int32_t>(code));
}

std::string PayConfig::PayH5ReturnUrl() {
    return Names::SharedInstance().GetServerUrl(Names::ServerName::PayH5);
}

std::string PayConfig::ToString() const {
    return Base::Format("PayEnvironment: {0}, AliPayAppId: {1}, AliPayPrivateKey: {2}, PaypalClientId: {3}, "
                        "PaypalSecret: {4}, WechatAppId: {5}",
                        PayEnvironment, AliPayAppId, MaskIfSet(AliPayPrivateKey), PaypalClientId,
                        MaskIfSet(PaypalSecret), WechatAppId);
}

BuyItemInfoPtr BuyItemInfo::DictToBuyItemInfo(const TextMap& data) {
    auto info = std::make_shared<BuyItemInfo>();
    for (const auto& [key, field] : StoredFields) {
        (*info).*field = data.At(std::string_view(key));
    }
    return info;
}

BuyItemInfoPtr BuyItemInfo::DictToBuyItemInfo(const Base::ValueMap* data) {
    auto info = std::make_shared<BuyItemInfo>();
    for (const auto& [key, field] : StoredFields) {
        (*info).*field = PlainJSON::SafeGetString(data, key);
    }
    return info;
}

TextMap BuyItemInfo::DictFromBuyItemInfo(const BuyItemInfo* info) {
    const BuyItemInfo empty;
    const BuyItemInfo& from = info ? *info : empty;
    TextMap dict;
    dict.Reserve(StoredFields.size());
    for (const auto& [key, field] : std::span(StoredFields).first(11)) {
        dict.Set(key, from.*field);
    }
    for (const auto& [key, field] : WrittenLowerCase) {
        dict.Set(key, from.*field);
    }
    return dict;
}

std::string BuyItemInfo::ToString() const {
    return Base::Format("ClientID: {0}, AccountID: {1}, ServerID: {2}, Provider: {3}, PayToken: {4}, ProductID: {5}, "
                        "Quantity: {6}, CPProduct: {7}, CharacterID: {8}, ExtensionInfo: {9}, ShopProductKey: {10}, "
                        "PrepayInfo: {11}, ProductName: {12}, Currency: {13}, Price: {14}",
                        ClientID, AccountID, ServerID, Provider, MaskIfSet(PayToken), ProductID, Quantity, CPProduct,
                        CharacterID, ExtensionInfo, ShopProductKey, PrepayInfo, ProductName, Currency, Price);
}

} // namespace NYX
