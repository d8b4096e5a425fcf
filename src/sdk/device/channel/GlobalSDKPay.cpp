// The global channel's payment operations: forwarded to the pay channel of the global provider.
#include "sdk/device/channel/GlobalSDK.h"

#include "base/text/Format.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/native/AndroidObject.h"
#include "sdk/pay/SDKPayV3.h"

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

bool NativeInvoker::VerifyPurchaseOrder(const std::string& orderJson, const Java::Object& callback) {
    NYX_LOG("Start verify purchase order from global channel.");
    SDKPayV3::HandleVerifyOrder(
        orderJson, SDKPayV3Proxy::Provider::GOOGLE_CHANNEL_PAY,
        [callback](bool requestSucceed, int errorCode, const std::string& errMsg, const std::string& data) {
            NYX_LOG("Finish verify purchase order from global channel.{0} {1} {2}", requestSucceed, errorCode, errMsg);
            AndroidObject::CallSafe(callback, "onSdkFinish", errorCode, errMsg, data);
        });
    return true;
}

} // namespace NYX
