#include "sdk/pay/hms/HmsSDK.h"

namespace NYX {
namespace {

Java::Class Sdk() {
    return Java::Class(HmsSDK::JavaClass);
}

} // namespace

void HmsSDK::initialize(const Java::Object& activity, const std::string& kind, const Java::Object& listener) {
    Sdk().CallStatic("initialize", activity, kind, listener);
}

void HmsSDK::getProductList(const std::vector<std::string>& productIds) {
    Java::Object list = Java::New("java.util.ArrayList");
    for (const std::string& id : productIds) {
        list.Call<bool>("add", id);
    }
    Sdk().CallStatic("getProductList", list);
}

void HmsSDK::buyItem(const std::string& productId, const std::string& orderId) {
    Sdk().CallStatic("buyItem", productId, orderId);
}

void HmsSDK::consumePurchase(const std::string& purchaseData) {
    Sdk().CallStatic("consumePurchase", purchaseData);
}

void HmsSDK::queryPurchaseData() {
    Sdk().CallStatic("queryPurchaseData");
}

} // namespace NYX
