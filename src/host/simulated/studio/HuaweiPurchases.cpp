/*
 * Plays the Huawei store. The scripted results and the product list live in memory, while
 * purchases live in a JSON file, so they stay owned until they are consumed.
 * InitializeHuaweiPurchases stores the one listener that every later answer goes to, so it comes
 * before the other calls. One lock covers both the fields and the file, and answers are sent after
 * it is released.
 */
#include "host/simulated/studio/HuaweiPurchases.h"

#include "base/codec/Json.h"
#include "base/io/File.h"
#include "base/text/Format.h"
#include "host/simulated/DeviceState.h"
#include "host/simulated/DeviceThreads.h"
#include "host/simulated/java/Library.h"
#include "host/simulated/java/StandIn.h"
#include "host/simulated/studio/StoreFiles.h"
#include "platform/engine/Application.h"

#include <algorithm>
#include <filesystem>
#include <mutex>

namespace Simulated {
namespace {

using Base::Value;
using Base::ValueList;
using Base::ValueMap;
using Java::Object;

constexpr const char* ProductInfoClass = "com.nyx.sdk.pay.hms.ProductInfo";

// In each of the three results, code 0 is success. Purchases counts successful buys to number
// them; it is not how many are owned now.
struct Store {
    std::mutex Mutex;
    ValueList Products;
    /// The listener of the last "initialize".
    Object Listener;
    int InitCode = 0;
    std::string InitMessage;
    int ListCode = 0;
    std::string ListMessage;
    // Matters only when ListCode is not 0, because a successful query always carries a list.
    bool ListWithList = true;
    int BuyCode = 0;
    std::string BuyMessage;
    int64_t Purchases = 0;
};

Store& TheStore() {
    static DeviceState<Store> s_Store;
    return *s_Store;
}

// Holds the lock while `use` runs, file access included, and returns a copy. Nothing inside may
// call Locked again.
template <class F>
auto Locked(F use) {
    const std::lock_guard lock(TheStore().Mutex);
    return use(TheStore());
}

// The file sits beside the persistent data folder, not in it: with data in /data/app/files it is
// /data/app/huawei-store/purchases.json. Emptying the data folder therefore leaves the purchases
// in place.
std::filesystem::path PurchasesFile() {
    return std::filesystem::path(Engine::Application::PersistentDataPath()).parent_path() / "huawei-store" /
           "purchases.json";
}

/// Under the store's lock.
ValueList LoadPurchases() {
    return ReadStoreList(PurchasesFile());
}

// Loading, changing and saving must happen in one Locked call. Otherwise two changes could start
// from the same list, and the later save would undo the earlier one.
void SavePurchases(const ValueList& purchases) {
    WriteStoreList(PurchasesFile(), purchases);
}

// Copies the product's fields into a new Java object, where getProductId and getPrice read them.
// The product must be an object, which getProductList checks before it passes one on.
Object ProductInfo(const Value& product) {
    const std::shared_ptr<Instance> info = Define(ProductInfoClass).Make();
    info->With<ValueMap>([&](ValueMap& fields) { fields = product.AsMap(); });
    return info;
}

} // namespace

void InstallHuaweiPurchases() {
    Define(ProductInfoClass)
        .Method("getProductId", [](ValueMap& fields) { return Base::ToText(fields["productId"]); })
        .Method("getPrice", [](ValueMap& fields) { return Base::ToText(fields["price"]); });
    Define(HuaweiPurchasesClass)
        .Static("getProductList",
                [](const Object& ids) {
                    // The ids arrive as a Java list and are turned into values before the lock is
                    // taken, so no Java call runs under it.
                    const auto wanted = ids.Call<ValueList>("toArray");
                    const auto [listener, code, message, withList, products] = Locked([&](Store& s) {
                        ValueList named;
                        for (const Value& product : s.Products) {
                            // The type is tested first, because only an object can be indexed by
                            // "productId".
                            if (product.IsMap() && std::ranges::count(wanted, product["productId"]) > 0) {
                                named.push_back(product);
                            }
                        }
                        return std::tuple(s.Listener, s.ListCode, s.ListMessage, s.ListWithList, named);
                    });
                    Object list;
                    // Success gives a list even if no product matched, and then it is empty. A
                    // failure gives a null list unless ListWithList is set.
                    if (code == 0 || withList) {
                        ValueList infos;
                        for (const Value& product : products) {
                            infos.push_back(Java::ToValue(ProductInfo(product)));
                        }
                        list = MakeList(std::move(infos));
                    }
                    CallLater(listener, "onGetProductListCallBack", code, message, list);
                })
        .Static("buyItem",
                [](const std::string& productId, const std::string& orderId) {
                    // The count, the file and the answer are all made under one lock, so two buys
                    // at once get different numbers and both are saved.
                    const auto [listener, code, message, result] = Locked([&](Store& s) {
                        ValueMap record{{"order_id", orderId}};
                        // A refused buy answers with "order_id" alone; it is not saved and uses up
                        // no number.
                        if (s.BuyCode == 0) {
                            // The first successful buy, for order A1, gets the token
                            // "hms-token-A1-1" and the order id "HW.1".
                            const int64_t n = ++s.Purchases;
                            record.Set("product_id", productId);
                            record.Set("purchase_token", Base::Format("hms-token-{0}-{1}", orderId, n));
                            // This is JSON text held as a string inside the record, so the
                            // listener has to parse it a second time. The same text later names
                            // the purchase to consumePurchase.
                            record.Set("iap_data",
                                       Base::Json::Write(Value(ValueMap{{"orderId", Base::Format("HW.{0}", n)},
                                                                        {"productId", productId},
                                                                        {"developerPayload", orderId}})));
                            ValueList purchases = LoadPurchases();
                            purchases.emplace_back(record);
                            SavePurchases(purchases);
                        }
                        return std::tuple(s.Listener, s.BuyCode, s.BuyMessage, Base::Json::Write(Value(record)));
                    });
                    CallLater(listener, "onBuyItemCallBack", code, message, result);
                })
        .Static("consumePurchase",
                [](const std::string& purchaseData) {
                    // The purchase is found by comparing the whole "iap_data" text, so a caller
                    // must hand back exactly what it received; the same JSON with its keys in
                    // another order matches nothing. The listener is not told either way.
                    Locked([&](Store&) {
                        ValueList purchases = LoadPurchases();
                        std::erase_if(purchases,
                                      [&](const Value& p) { return Base::ToText(p["iap_data"]) == purchaseData; });
                        SavePurchases(purchases);
                    });
                })
        .Static("queryPurchaseData", [] {
            const auto [listener, purchases] = Locked([](Store& s) { return std::pair(s.Listener, LoadPurchases()); });
            // Owned purchases come through the same callback as a new buy, one call each, with
            // code 0 and the message "owned". When nothing is owned there is no call at all.
            for (const Value& purchase : purchases) {
                CallLater(listener, "onBuyItemCallBack", 0, std::string("owned"), Base::Json::Write(purchase));
            }
        });
}

// The listener is stored even when the scripted code is a failure, and a later call replaces it
// for all answers that follow.
void InitializeHuaweiPurchases(const Object& listener) {
    const auto [code, message] = Locked([&](Store& s) {
        s.Listener = listener;
        return std::pair(s.InitCode, s.InitMessage);
    });
    CallLater(listener, "onInitCallBack", code, message);
}

// Invalid JSON, or JSON that is not an array, leaves the store with no products.
void SetHuaweiProducts(std::string json) {
    const Value products = Base::Json::TryParse(json).value_or(Value());
    Locked([&](Store& s) { s.Products = products.IsList() ? products.AsList() : ValueList(); });
}

void SetHuaweiInitResult(int code, std::string message) {
    Locked([&](Store& s) {
        s.InitCode = code;
        s.InitMessage = std::move(message);
    });
}

void SetHuaweiProductListResult(int code, std::string message, bool withList) {
    Locked([&](Store& s) {
        s.ListCode = code;
        s.ListMessage = std::move(message);
        s.ListWithList = withList;
    });
}

// Applies to buys made from now on; purchases already saved are not touched.
void SetHuaweiBuyResult(int code, std::string message) {
    Locked([&](Store& s) {
        s.BuyCode = code;
        s.BuyMessage = std::move(message);
    });
}

// Reads the file under the lock, so it gives what is owned now, as a JSON array without the
// consumed purchases.
std::string HuaweiPurchases() {
    return Locked([](Store&) { return Base::Json::Write(Value(LoadPurchases())); });
}

} // namespace Simulated
