#include "sdk/core/pay/SDKPayV3Proxy.h"

#include "base/Exception.h"
#include "base/OrderedMap.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/pay/NyxProductList.h"
#include "sdk/core/runtime/RunState.h"

#include <mutex>

namespace NYX {
namespace {

struct Registry {
    std::mutex Mutex;
    Base::OrderedMap<std::string, std::shared_ptr<SDKPayV3Proxy>> Proxies;
};

Registry& Channels() {
    static RunState<Registry> registry;
    return *registry;
}

} // namespace

void SDKPayV3Proxy::Register(std::shared_ptr<SDKPayV3Proxy> proxy) {
    if (!proxy) {
        throw Base::ArgumentNullException("No channel to register.");
    }
    Registry& registry = Channels();
    const std::lock_guard lock(registry.Mutex);
    const std::string mode = proxy->Mode();
    if (!registry.Proxies.TryAdd(mode, std::move(proxy))) {
        throw Base::ArgumentException("A pay channel is already registered under \"" + mode + "\".");
    }
}

SDKPayV3Proxy* SDKPayV3Proxy::P(std::string_view mode) {
    Registry& registry = Channels();
    const std::lock_guard lock(registry.Mutex);
    const std::shared_ptr<SDKPayV3Proxy>* found = registry.Proxies.Find(mode);
    return found ? found->get() : nullptr;
}

std::vector<std::string> SDKPayV3Proxy::Providers() {
    Registry& registry = Channels();
    const std::lock_guard lock(registry.Mutex);
    std::vector<std::string> providers;
    for (const auto& [mode, proxy] : registry.Proxies) {
        providers.push_back(mode);
    }
    return providers;
}

void SDKPayV3Proxy::Init(InitCallBack /*callBack*/, const Base::Value& /*extension*/) {}

void SDKPayV3Proxy::ProductList(const std::vector<std::string>& /*products*/, GetProductListCallBack /*callBack*/,
                                const Base::Value& /*extension*/) {}

void SDKPayV3Proxy::ProductList(const std::shared_ptr<NyxProductList>& nyxProductList,
                                OnSkuDetailsQueryResponse callBack, const Base::Value& extension) {
    std::vector<std::string> ids;
    if (nyxProductList && nyxProductList->InAppProductList) {
        for (const auto& [id, product] : *nyxProductList->InAppProductList) {
            ids.push_back(id);
        }
    }
    ProductList(
        ids,
        [callBack = std::move(callBack)](SDKPayV3ErrorCode code, const std::string& message, const Base::Value& data) {
            NYX_LOG("Finish default get 3rd product list.code=" + CodeName(code) + " message=" + message);
            std::optional<ProductRecords> list;
            const Base::Value parsed = data.IsNull() ? Base::Value() : PlainJSON::Deserialize(Base::ToText(data));
            if (parsed.IsList()) {
                list.emplace();
                for (const Base::Value& element : parsed.AsList()) {
                    if (element.IsMap()) {
                        list->push_back(std::make_shared<Base::ValueMap>(element.AsMap()));
                    }
                }
            }
            if (callBack) {
                callBack(code, message, list);
            }
        },
        extension);
}

void SDKPayV3Proxy::Buy(BuyItemInfoPtr /*info*/, const std::string& /*orderID*/, BuyItemCallBack /*callBack*/,
                        const Base::Value& /*extension*/) {}

void SDKPayV3Proxy::ConsumeProduct(const std::string& /*productID*/, const std::string& /*nyxOrderID*/,
                                   const Base::Value& /*extensions*/) {}

void SDKPayV3Proxy::VerifySuccess(const std::string& /*productID*/, const std::string& /*nyxOrderID*/,
                                  const Base::Value& /*extensions*/) {}

std::string SDKPayV3Proxy::CreatePayload(const BuyItemInfo& /*info*/, const std::string& /*jsonParam*/) {
    return {};
}

std::string SDKPayV3Proxy::GetExtraParams() {
    return {};
}

std::string SDKPayV3Proxy::GetCurrentProvider() {
    return {};
}

} // namespace NYX
