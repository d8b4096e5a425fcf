// The global channel's payment operations: forwarded to the pay channel of the global provider.
#include "sdk/device/channel/GlobalSDK.h"

#include "base/Exception.h"
#include "base/text/Format.h"
#include "base/text/Strings.h"
#include "sdk/core/Hooks.h"
#include "sdk/core/json/JsonConversions.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/native/AndroidObject.h"
#include "sdk/core/native/CurrentActivity.h"
#include "sdk/core/runtime/NyxThreadMgr.h"

namespace NYX {
namespace {

using Code = SDKPayV3ErrorCode;

constexpr const char* InvalidProvider = "Global provider invalid or not exist.";

/// The channel registered under exactly that id, or null.
SDKPayV3Proxy* ChannelOf(const std::string& provider) {
    return SDKPayV3Proxy::P(provider);
}

template <class Callback>
void Refuse(const Callback& callBack, const char* message) {
    if (callBack) {
        callBack(Code::IAS_ERROR_UNKNOWN_ERROR, message, Base::Value(""));
    }
}

} // namespace

bool GlobalSDK::GlobalPayInit(SDKPayV3Proxy::InitCallBack callBack, const Base::Value& /*extension*/) {
    const std::string provider = GetGlobalPayProvider();
    SDKPayV3Proxy* channel = ChannelOf(provider);
    if (!channel) {
        NYX_LOG("Fail init global pay while provider invalid or not exist." + provider);
        Refuse(callBack, "Global provider empty or not exist.");
        return false;
    }
    NYX_LOG("To init global pay provider." + provider);
    channel->Init(std::move(callBack), {});
    return true;
}

bool GlobalSDK::GetGlobalProductList(const std::vector<std::string>& products,
                                     SDKPayV3Proxy::GetProductListCallBack callBack, const Base::Value& extension) {
    const std::string provider = GetGlobalPayProvider();
    SDKPayV3Proxy* channel = ChannelOf(provider);
    if (!channel) {
        NYX_LOG("Fail get global pay product list while provider invalid or not exist." + provider);
        Refuse(callBack, InvalidProvider);
        return false;
    }
    NYX_LOG("To get global pay product list.{0} {1} callBack={2}", provider, products.size(),
            static_cast<bool>(callBack));
    channel->ProductList(products, std::move(callBack), extension);
    return true;
}

bool GlobalSDK::GlobalBuy(BuyItemInfoPtr info, const std::string& orderID, SDKPayV3Proxy::BuyItemCallBack callBack,
                          const Base::Value& extension) {
    const std::string provider = GetGlobalPayProvider();
    SDKPayV3Proxy* channel = ChannelOf(provider);
    if (!channel) {
        NYX_LOG("Fail buy global pay while provider invalid or not exist." + provider);
        Refuse(callBack, InvalidProvider);
        return false;
    }
    NYX_LOG("To buy global pay product.{0} {1} {2}", provider, orderID, info ? info->ProductID : std::string());
    channel->Buy(std::move(info), orderID, std::move(callBack), extension);
    return true;
}

bool GlobalSDK::GlobalConsumeProduct(const std::string& productID, const std::string& nyxOrderID,
                                     const Base::Value& extensions) {
    const std::string provider = GetGlobalPayProvider();
    SDKPayV3Proxy* channel = ChannelOf(provider);
    if (!channel) {
        NYX_LOG("Fail consume global pay while provider invalid or not exist." + provider);
        return false;
    }
    // The extensions are the purchase record, store token and all: the line names the order only.
    NYX_LOG("To consume global pay product.{0} {1}", provider, nyxOrderID);
    channel->ConsumeProduct(productID, nyxOrderID, extensions);
    return true;
}

bool GlobalSDK::GlobalVerifySuccess(const std::string& productID, const std::string& nyxOrderID,
                                    const Base::Value& extensions) {
    const std::string provider = GetGlobalPayProvider();
    SDKPayV3Proxy* channel = ChannelOf(provider);
    if (!channel) {
        NYX_LOG("Fail verify success global pay while provider invalid or not exist." + provider);
        return false;
    }
    NYX_LOG("To verify success global pay product." + provider + " productID=" + productID +
            " nyxOrderID=" + nyxOrderID);
    channel->VerifySuccess(productID, nyxOrderID, extensions);
    return true;
}

std::string GlobalSDK::GlobalCreatePayload(const BuyItemInfo& info, const std::string& jsonParam) {
    const std::string provider = GetGlobalPayProvider();
    SDKPayV3Proxy* channel = ChannelOf(provider);
    if (!channel) {
        NYX_LOG("Fail create playload global pay while provider invalid or not exist." + provider);
        return {};
    }
    NYX_LOG("To create payload global pay product." + provider + " info=" + info.ProductID + " jsonParam=" + jsonParam);
    return channel->CreatePayload(info, jsonParam);
}

bool GlobalSDK::QueryProductDetailsAsync(const std::optional<std::vector<std::string>>& inAppProducts,
                                         const std::optional<std::vector<std::string>>& subsProducts,
                                         BuyListCallBack callBack) {
    const Java::Object channel = GetAndroidChannelObject();
    if (!channel) {
        NYX_LOG("Fail query product details async while android javaObject NULL.");
        if (callBack) {
            NyxThreadMgr::RunInMainThread([callBack = std::move(callBack)] {
                callBack(Code::IAS_ERROR_JSON_ERROR, "Android javaObject NULL.", std::nullopt);
            });
        }
        return false;
    }
    return channel.Call<bool>(
        "nyxQueryProductDetailsAsync", inAppProducts.value_or(std::vector<std::string>()),
        subsProducts.value_or(std::vector<std::string>()),
        Java::Object(std::make_shared<OnNativeProductDetailsResponseListener>(std::move(callBack))));
}

bool GlobalSDK::LaunchBillingFlow(const std::string& productId, const std::optional<std::string>& obfuscatedAccountId,
                                  const std::optional<std::string>& obfuscatedProfileId,
                                  OnNyxSDKFinish<std::optional<ProductDetail>> callback,
                                  const Java::Object& androidActivity) {
    const Java::Object channel = GetAndroidChannelObject();
    if (!channel) {
        NYX_LOG("Fail launch billing flow while android javaObject NULL.");
        if (callback) {
            NyxThreadMgr::RunInMainThread(
                [callback = std::move(callback)] { callback(false, 2005, "Error invalid.", std::nullopt); });
        }
        return false;
    }
    try {
        return channel.Call<bool>(
            "nyxLaunchBillingFlow", productId, obfuscatedAccountId.value_or(""), obfuscatedProfileId.value_or(""),
            Java::Object(std::make_shared<OnNativeProductPurchaseResponseListener>(std::move(callback))),
            androidActivity ? androidActivity : CommonUtil::GetAndroidCurrentActivity());
    } catch (const std::exception& error) {
        NYX_LOG("NYX<=GPay Exception LaunchBillingFlow ex:{0}", Base::Describe(error));
        return false;
    }
}

void OnNativeProductDetailsResponseListener::OnNativeSdkFinish(int code, const std::string& errorMessage,
                                                               const std::string& data) {
    NYX_LOG("Start native product details response.{0} {1}", code, errorMessage);
    std::optional<Base::ValueList> list = CommonUtil::String2List(data);
    const Code result = code == 2000 ? Code::IAS_SUCCESS : Code::IAS_ERROR_UNKNOWN_ERROR;
    NYX_LOG("Finish native product details response.size={0}", list ? static_cast<int64_t>(list->size()) : -1);
    if (m_Callback) {
        NyxThreadMgr::RunInMainThread([callback = m_Callback, result, errorMessage, list = std::move(list)] {
            callback(result, errorMessage, list);
        });
    }
}

void OnNativeProductPurchaseResponseListener::OnNativeSdkFinish(int code, const std::string& errorMessage,
                                                                const std::string& data) {
    NYX_LOG("Start native product purchase response.{0} {1}", code, errorMessage);
    std::optional<ProductDetail> purchase;
    if (!Base::IsBlank(data)) {
        if (std::optional<Base::ValueMap> dict = CommonUtil::String2dict(data)) {
            purchase.emplace(std::move(*dict));
        }
    }
    const bool hasPurchase = purchase.has_value();
    if (m_Callback) {
        NyxThreadMgr::RunInMainThread([callback = m_Callback, code, errorMessage, purchase = std::move(purchase)] {
            callback(true, code, errorMessage, purchase);
        });
    }
    NYX_LOG("Finish native product purchase response.{0} purchase={1}", code, hasPurchase);
}

bool NativeInvoker::VerifyPurchaseOrder(const std::string& orderJson, const Java::Object& callback) {
    NYX_LOG("Start verify purchase order from global channel.");
    if (!Hooks::VerifyPurchaseOrder) {
        NYX_LOG("No payment manager to verify the global channel's purchase order.");
        return false;
    }
    Hooks::VerifyPurchaseOrder(
        orderJson, SDKPayV3Proxy::Provider::GOOGLE_CHANNEL_PAY,
        [callback](bool requestSucceed, int errorCode, const std::string& errMsg, const std::string& data) {
            NYX_LOG("Finish verify purchase order from global channel.{0} {1} {2}", requestSucceed, errorCode, errMsg);
            AndroidObject::CallSafe(callback, "onSdkFinish", errorCode, errMsg, data);
        });
    return true;
}

} // namespace NYX
