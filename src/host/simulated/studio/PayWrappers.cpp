/*
 * Plays the payment side of four stores towards the game's Java calls. A purchase call first looks
 * up the scripted answer; if that succeeds, Record writes the purchase to the store's file, and
 * only then, unless the store is silent, is the listener told through Later. Java objects handed
 * out are made by Wrap from a field map and read by the methods that Getters defines. All stores
 * share one mutex, which guards the states as well as the purchase files, so file access belongs
 * inside Locked.
 */
#include "host/simulated/studio/PayWrappers.h"
#include "host/simulated/studio/StoreFiles.h"

#include "base/codec/Encoding.h"
#include "base/codec/Json.h"
#include "base/io/File.h"
#include "base/text/Format.h"
#include "host/simulated/DeviceState.h"
#include "host/simulated/DeviceThreads.h"
#include "host/simulated/android/Activity.h"
#include "host/simulated/java/StandIn.h"
#include "host/simulated/studio/Channel.h"
#include "platform/engine/Application.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <mutex>

namespace Simulated {
namespace {

using Base::Value;
using Base::ValueList;
using Base::ValueMap;
using Java::Object;

constexpr int Ok = 0;
// Told apart from other failures only by ChannelBuyItem; Catappult and Flexion pass the number on,
// and the checkout reports just false.
constexpr int Cancelled = 2;

// The default value is a success with an empty message, which AnswerOf relies on for kinds nobody
// has scripted.
struct Answer {
    int Code = Ok;
    std::string Message;
};

// What one store holds in memory. Its purchases are not here but in its file, and are read anew
// for each use.
struct StoreState {
    std::map<std::string, Answer, std::less<>> Answers;
    ValueList Products;
    /// The listener that the store reports to: the one given at its start.
    Object Listener;
    // Numbers the tokens, so that two purchases with the same order id still get different ones
    // while this state lives.
    int64_t Purchases = 0;
    bool Silent = false;
};

struct Stores {
    std::mutex Mutex;
    // Indexed by the value of PayStore. A store added to the enum needs a larger array here, or
    // Locked throws from at().
    std::array<StoreState, 4> States;
};

Stores& TheStores() {
    static DeviceState<Stores> s_Stores;
    return *s_Stores;
}

// The name serves both as the folder of the purchases file and as the start of each token.
// Renaming one leaves purchases already kept in the old folder unread.
const char* FolderOf(PayStore store) {
    switch (store) {
    case PayStore::Paypal:
        return "paypal-store";
    case PayStore::Catappult:
        return "catappult-store";
    case PayStore::Flexion:
        return "flexion-store";
    case PayStore::Channel:
        return "channel-store";
    }
    // Reached only by a value outside the enum; the switch covers each named store.
    return "store";
}

// The store's folder is a sibling of the data folder, not inside it: with data at /app/files the
// checkout uses /app/paypal-store/purchases.json.
std::filesystem::path PurchasesFile(PayStore store) {
    return std::filesystem::path(Engine::Application::PersistentDataPath()).parent_path() / FolderOf(store) /
           "purchases.json";
}

// Runs use with the store's state while holding the mutex of all stores. The mutex is not
// recursive, so use must not reach Locked again, not even for another store; IsSilent, ListenerOf,
// Record and ProductsNamed all take it themselves. The result is a copy, so it may be used after
// the lock is gone.
template <class F>
auto Locked(PayStore store, F use) {
    Stores& stores = TheStores();
    const std::lock_guard lock(stores.Mutex);
    return use(stores.States.at(static_cast<size_t>(store)));
}

/// Under the stores' lock.
ValueList LoadPurchases(PayStore store) {
    return ReadStoreList(PurchasesFile(store));
}

// Replaces the whole list, so the caller must hold the lock from LoadPurchases to here, or a
// purchase recorded in between would be lost.
void SavePurchases(PayStore store, const ValueList& purchases) {
    WriteStoreList(PurchasesFile(store), purchases);
}

// Called under the lock. The copy it returns lets callers act on the answer after releasing it.
Answer AnswerOf(StoreState& state, std::string_view kind) {
    const auto found = state.Answers.find(kind);
    return found != state.Answers.end() ? found->second : Answer();
}

bool IsSilent(PayStore store) {
    return Locked(store, [](StoreState& state) { return state.Silent; });
}

/// Records a paid purchase in the store's file.
ValueMap Record(PayStore store, const std::string& sku, const std::string& orderId, ValueMap extra = {}) {
    // Reading, adding and saving happen under one lock, so two purchases at once cannot overwrite
    // each other. The first checkout purchase with order A1 gets the token
    // "paypal-store-token-A1-1", the next one with order A2 "paypal-store-token-A2-2".
    return Locked(store, [&](StoreState& state) {
        ValueList purchases = LoadPurchases(store);
        ValueMap purchase;
        purchase.Set("sku", sku);
        purchase.Set("order_id", orderId);
        purchase.Set("token", Base::Format("{0}-token-{1}-{2}", FolderOf(store), orderId, ++state.Purchases));
        // Set last, so an extra field named like one of the three above replaces it.
        for (const auto& [key, value] : extra) {
            purchase.Set(key, value);
        }
        purchases.emplace_back(purchase);
        SavePurchases(store, purchases);
        return purchase;
    });
}

/// A device object whose state is `fields`.
Object Wrap(const ValueMap& fields, std::string_view className) {
    const std::shared_ptr<Instance> instance = Define(className).Make();
    // The map becomes the state that the methods of the class receive as their ValueMap parameter.
    // Getters reads from it, so a class used here needs getters written for the same keys.
    instance->With<ValueMap>([&](ValueMap& state) { state = fields; });
    return instance;
}

// Gives the class one method per pair, the Java name first and the key in the object's map second.
// The key is copied into the lambda, which outlives the list. A key the map lacks gives a null
// Value.
void Getters(std::string_view className, std::initializer_list<std::pair<const char*, const char*>> getters) {
    StandIn& standIn = Define(className);
    for (const auto& [method, field] : getters) {
        standIn.Method(method, [field = std::string(field)](ValueMap& fields) {
            const Value* value = fields.Find(field);
            return value ? *value : Value();
        });
    }
}

/// The store's products named by `ids`, a Java list, as objects of `className`.
Object ProductsNamed(PayStore store, const Object& ids, std::string_view className) {
    // A null list of ids names nothing, so the result is an empty list and not a null object.
    const auto named = ids ? ids.Call<ValueList>("toArray") : ValueList();
    const ValueList products = Locked(store, [](StoreState& state) { return state.Products; });
    Object list = Java::New("java.util.ArrayList");
    // Going through the products and not the ids keeps the store's order and drops unknown ids:
    // with products a, b, c and ids c, a, z the list holds a, c. An id named twice still adds its
    // product once.
    for (const Value& product : products) {
        if (product.IsMap() && std::ranges::count(named, product["id"]) > 0) {
            list.Call<bool>("add", Wrap(product.AsMap(), className));
        }
    }
    return list;
}

// Posts one listener call to a worker. The listener and arguments are captured by value because
// the caller has returned by the time the call runs. With a null listener nothing is posted, so
// callers need not check.
template <class... Args>
void Later(const Object& listener, std::string method, Args... arguments) {
    if (listener) {
        DeviceThreads::PostToWorker(
            [listener, method = std::move(method), arguments...] { listener.Call(method, arguments...); });
    }
}

// Returns a copy, so that the call to the listener is posted without holding the stores' lock.
Object ListenerOf(PayStore store) {
    return Locked(store, [](StoreState& state) { return state.Listener; });
}

void DefinePaypal() {
    // The activity stands for the application as well.
    Define(ActivityClass).Method("getApplication", [](Instance& self) { return self.Self(); });
    Define(PaypalCheckoutClass)
        .Constructor()
        .Method("init",
                [](const Object& /*application*/, const std::string& /*config*/) {
                    // This start has no listener: the scripted code turns into the returned bool,
                    // and the scripted message is not used.
                    return Locked(PayStore::Paypal, [](StoreState& s) { return AnswerOf(s, "init").Code == Ok; });
                })
        .Method("buyItem", [](const std::string& request, const Object& listener) {
            // Each path returns true. Whether the purchase went through is told only by the first
            // argument of OnFinish.
            const Answer answer = Locked(PayStore::Paypal, [](StoreState& s) { return AnswerOf(s, "buy"); });
            if (answer.Code != Ok) {
                Later(listener, "OnFinish", false, answer.Message, request, std::string());
                return true;
            }
            // The order id and the sku are taken from the request's "sdkOrderId" and
            // "description". A request that is not a JSON object leaves both empty, and the
            // purchase is recorded all the same, with the raw request text beside it.
            const Value fields = Base::Json::TryParse(request).value_or(Value());
            const std::string orderId = fields.IsMap() ? Base::ToText(fields["sdkOrderId"]) : std::string();
            const std::string sku = fields.IsMap() ? Base::ToText(fields["description"]) : std::string();
            const ValueMap purchase = Record(PayStore::Paypal, sku, orderId, {{"request", request}});
            // Checked after Record, so a silent purchase is already in the file when the report is
            // left out.
            if (IsSilent(PayStore::Paypal)) {
                return true;
            }
            // The store's token doubles as the payment id, which ties the response to the entry in
            // the purchases file.
            const std::string response =
                Base::Json::Write(Value(ValueMap{{"state", "approved"}, {"id", purchase.At("token")}}));
            Later(listener, "OnFinish", true, answer.Message, request, response);
            return true;
        });
}

/// The store's start, product query and purchase, shared by the Catappult and Flexion wrappers, which differ in
/// their names and their objects' getters.
struct WrapperNames {
    PayStore Store;
    const char* Init;
    const char* Products;
    const char* Buy;
    const char* ItemClass;
    const char* PurchaseClass;
};

// The lambdas below keep names and store by value, because names refers to the caller's temporary
// and the methods run long after it is gone.
void DefineWrapper(const WrapperNames& names) {
    const PayStore store = names.Store;
    StandIn& wrapper = Define(store == PayStore::Catappult ? CatappultWrapperClass : FlexionWrapperClass);
    // The listener is stored even when the scripted start fails, since the product query and the
    // purchase take no listener and report to this one. A later start replaces it.
    const auto start = [store, names](const Object& listener) {
        const Answer answer = Locked(store, [&](StoreState& s) {
            s.Listener = listener;
            return AnswerOf(s, "init");
        });
        Later(listener, names.Init, answer.Code, answer.Message, std::string());
    };
    // The two starts differ in method name and in the leading key argument; both end in the same
    // lambda.
    if (store == PayStore::Catappult) {
        wrapper.Static("init", [start](const std::string& /*key*/, const Object& /*activity*/, const Object& listener) {
            start(listener);
        });
    } else {
        wrapper.Static("initialize", [start](const Object& /*activity*/, const Object& listener) { start(listener); });
    }
    wrapper.Static("getProductList", [names](const Object& ids) {
        // The products are gathered only after this lock is released, because ProductsNamed takes
        // it itself. A failed query passes a null object in place of the list.
        const Answer answer = Locked(names.Store, [](StoreState& s) { return AnswerOf(s, "products"); });
        Later(ListenerOf(names.Store), names.Products, answer.Code, answer.Message,
              answer.Code == Ok ? ProductsNamed(names.Store, ids, names.ItemClass) : Object());
    });
    wrapper.Static("buyItem", [names](const std::string& sku, const std::string& orderId) {
        const Answer answer = Locked(names.Store, [](StoreState& s) { return AnswerOf(s, "buy"); });
        // A failed purchase returns before Record, so it leaves no trace in the file. It is
        // reported even when the store is silent.
        if (answer.Code != Ok) {
            Later(ListenerOf(names.Store), names.Buy, answer.Code, answer.Message, Object());
            return;
        }
        ValueMap purchase = Record(names.Store, sku, orderId);
        if (IsSilent(names.Store)) {
            return;
        }
        // These three fields go to the returned copy only and are not saved, so PayStorePurchases
        // does not show them. For order A1 the signature is the Base64 of "signed:A1", which is
        // "c2lnbmVkOkEx".
        purchase.Set("signature", Base::ToBase64(Base::ToBytes("signed:" + orderId)));
        purchase.Set("item", ValueMap{{"id", sku}});
        purchase.Set("json", Base::Json::Write(Value(ValueMap{{"productId", sku}, {"orderId", orderId}})));
        Later(ListenerOf(names.Store), names.Buy, Ok, answer.Message, Wrap(purchase, names.PurchaseClass));
    });
}

void DefineCatappult() {
    DefineWrapper({PayStore::Catappult, "onInitCallback", "onGetProductListCallback", "onBuyItemCallback",
                   "com.nyx.sdk.pay.catappult.SkuDetails", "com.nyx.sdk.pay.catappult.Purchase"});
    Getters("com.nyx.sdk.pay.catappult.SkuDetails",
            {{"getSku", "id"}, {"getPrice", "price"}, {"getPriceCurrencyCode", "currency"}});
    Getters(
        "com.nyx.sdk.pay.catappult.Purchase",
        {{"getSku", "sku"}, {"getDeveloperPayload", "order_id"}, {"getToken", "token"}, {"getOriginalJson", "json"}});
    // Defined apart from the plain getters because this class gives the signature as decoded
    // bytes, while the Flexion purchase gives the Base64 text.
    Define("com.nyx.sdk.pay.catappult.Purchase").Method("getSignature", [](ValueMap& fields) {
        return Base::FromBase64(Base::ToText(fields["signature"]));
    });
}

void DefineFlexion() {
    DefineWrapper({PayStore::Flexion, "onInitCallBack", "onGetProductListCallBack", "onBuyItemCallBack",
                   "com.nyx.sdk.pay.flexion.Item", "com.nyx.sdk.pay.flexion.Purchase"});
    Getters("com.nyx.sdk.pay.flexion.Item",
            {{"getId", "id"}, {"getPrice", "price"}, {"getPriceCurrencyCode", "currency"}});
    Getters("com.nyx.sdk.pay.flexion.Purchase", {{"getDeveloperPayload", "order_id"},
                                                 {"getToken", "token"},
                                                 {"getSignature", "signature"},
                                                 {"getPurchaseJson", "json"}});
    // The nested item map holds only "id", so getPrice and getPriceCurrencyCode on this item give
    // null, unlike on an item from a product query.
    Define("com.nyx.sdk.pay.flexion.Purchase").Method("getItem", [](ValueMap& fields) {
        return Wrap(fields["item"].AsMap(), "com.nyx.sdk.pay.flexion.Item");
    });
    // Adds to the class that DefineWrapper has begun the calls that only this store has.
    Define(FlexionWrapperClass)
        .Static("initAndSetUp", [](const Object& /*activity*/) {})
        .Static("getPaymentChannel", [](const Object& /*activity*/) { return std::string("flexion-card"); })
        .Static("consumePurchase", [](const std::string& sku) {
            Locked(PayStore::Flexion, [&](StoreState&) {
                ValueList purchases = LoadPurchases(PayStore::Flexion);
                // Takes the first purchase of the sku and leaves others of the same sku, so two
                // purchases need two consumes. When none matches, the file is not written.
                const auto found = std::ranges::find_if(
                    purchases, [&](const Value& purchase) { return Base::ToText(purchase["sku"]) == sku; });
                if (found != purchases.end()) {
                    purchases.erase(found);
                    SavePurchases(PayStore::Flexion, purchases);
                }
            });
        });
}

constexpr const char* PurchaseInfoClass = "com.nyx.framework.bean.PurchaseInfo";

Object PurchaseInfo(const ValueMap& purchase) {
    return Wrap(purchase, PurchaseInfoClass);
}

/// The order, purchase and product records that the channel's pay actions take and give.
void DefineChannelPayRecords() {
    StandIn& order = Define("com.nyx.framework.bean.OrderInfo").Constructor();
    // Each setter stores its text under the matching key. ChannelBuyItem reads "sdkOrderId" and
    // "goodsId" from there, so these two keys must stay in step with it.
    for (const auto& [setter, field] :
         std::initializer_list<std::pair<const char*, const char*>>{{"setGoodsId", "goodsId"},
                                                                    {"setSdkOrderId", "sdkOrderId"},
                                                                    {"setGoodsName", "goodsName"},
                                                                    {"setGoodsDesc", "goodsDesc"},
                                                                    {"setAmountStr", "amountStr"},
                                                                    {"setCallbackUrl", "callbackUrl"},
                                                                    {"setExtraInfo", "extraInfo"}}) {
        order.Method(setter, [field = std::string(field)](ValueMap& fields, const std::string& value) {
            fields.Set(field, value);
        });
    }
    // Amount and count keep their number types in the map. The fields method hands the whole map
    // back, which is how ChannelBuyItem reads the order.
    order.Method("setAmount", [](ValueMap& fields, double amount) { fields.Set("amount", amount); })
        .Method("setCount", [](ValueMap& fields, int count) { fields.Set("count", count); })
        .Method("fields", [](ValueMap& fields) { return fields; });
    Getters(PurchaseInfoClass, {{"getOrderId", "order_id"},
                                {"getProductId", "sku"},
                                {"getIapSign", "token"},
                                {"getSignature", "signature"},
                                {"getIapData", "iap_data"},
                                {"getPaymentChannel", "payment_channel"}});
    Getters("com.nyx.framework.bean.ProductInfo", {{"getGoodsId", "id"}, {"getPrice", "price"}});
}

/// The channel's purchase: the scripted answer, else a paid purchase kept until it is consumed.
void ChannelBuyItem(const Object& orderInfo, const Object& listener) {
    // Reports to the listener of this call, not to the one set with setPayListener.
    const Answer answer = Locked(PayStore::Channel, [](StoreState& s) { return AnswerOf(s, "buy"); });
    ValueMap fields = orderInfo.Call<Value>("fields").AsMap();
    const std::string orderId = Base::ToText(fields["sdkOrderId"]);
    if (answer.Code != Ok) {
        // A purchase that was not paid has no record, so the object carries the order id alone and
        // its other getters give null.
        const Object info = PurchaseInfo(ValueMap{{"order_id", orderId}});
        // A cancel passes just the purchase info, while a failure passes the scripted message
        // before it.
        answer.Code == Cancelled ? Later(listener, "onCancel", info)
                                 : Later(listener, "onFailed", answer.Message, info);
        return;
    }
    // The order's fields are kept with the purchase next to the store's own. For order A1,
    // "iap_data" becomes "iap-A1", the key by which PayConsume later finds the purchase.
    ValueMap extra = fields;
    extra.Set("iap_data", "iap-" + orderId);
    extra.Set("signature", "sign-" + orderId);
    extra.Set("payment_channel", "card");
    const ValueMap purchase = Record(PayStore::Channel, Base::ToText(fields["goodsId"]), orderId, std::move(extra));
    if (IsSilent(PayStore::Channel)) {
        return;
    }
    Later(listener, "onSuccess", PurchaseInfo(purchase));
}

void DefineChannelPay() {
    DefineChannelPayRecords();
    // The stored listener serves QueryPurchase alone; the other calls with a result bring their
    // own.
    Define(ChannelSdkClass)
        .Method(
            "setPayListener",
            [](const Object& listener) { Locked(PayStore::Channel, [&](StoreState& s) { s.Listener = listener; }); })
        .Method("PayInit",
                [](const Object& /*activity*/, const Object& listener) {
                    const Answer answer = Locked(PayStore::Channel, [](StoreState& s) { return AnswerOf(s, "init"); });
                    // Only the failure carries an argument, the scripted message.
                    answer.Code == Ok ? Later(listener, "onSuccess") : Later(listener, "onFailed", answer.Message);
                })
        .Method(
            "PayProductList",
            [](const Object& /*activity*/, const Object& ids, const Object& listener) {
                const Answer answer = Locked(PayStore::Channel, [](StoreState& s) { return AnswerOf(s, "products"); });
                Later(listener, "onProductListFinish", answer.Code == Ok, answer.Message,
                      answer.Code == Ok ? ProductsNamed(PayStore::Channel, ids, "com.nyx.framework.bean.ProductInfo")
                                        : Object());
            })
        .Method("PayBuyItem", [](const Object& /*activity*/, const Object& orderInfo,
                                 const Object& listener) { ChannelBuyItem(orderInfo, listener); })
        .Method("PayConsume",
                [](const Object& /*activity*/, const std::string& iapData) {
                    Locked(PayStore::Channel, [&](StoreState&) {
                        ValueList purchases = LoadPurchases(PayStore::Channel);
                        // Removes each purchase with this data, so two purchases made under the
                        // same order id go together. The file is written only if something was
                        // removed.
                        if (std::erase_if(purchases,
                                          [&](const Value& p) { return Base::ToText(p["iap_data"]) == iapData; }) > 0) {
                            SavePurchases(PayStore::Channel, purchases);
                        }
                    });
                })
        .Method("QueryPurchase", [](const Object& /*activity*/, const std::string& /*type*/) {
            // The channel reports what is still unconsumed to the listener set for it.
            const auto [purchases, listener] = Locked(PayStore::Channel, [](StoreState& s) {
                // The list and the listener are read under one lock, so they belong to the same
                // moment.
                return std::pair(LoadPurchases(PayStore::Channel), s.Listener);
            });
            // One onSuccess per open purchase and no call when there is none. Neither the scripted
            // answers nor the silent flag are consulted, which is how a silent purchase comes to
            // light.
            for (const Value& purchase : purchases) {
                Later(listener, "onSuccess", PurchaseInfo(purchase.AsMap()));
            }
        });
}

} // namespace

// Replaces the earlier answer of that kind and stays until set again; code 0 makes the kind
// succeed again. The kind is not checked, so a misspelt one is stored but never looked up.
void SetPayStoreAnswer(PayStore store, std::string_view kind, int code, std::string message) {
    Locked(store, [&](StoreState& s) { s.Answers[std::string(kind)] = Answer{code, std::move(message)}; });
}

void SetPayStoreSilent(PayStore store, bool silent) {
    Locked(store, [&](StoreState& s) { s.Silent = silent; });
}

// Text that is not JSON, or not a JSON array, empties the products instead of keeping the former
// ones. Parsing comes before the lock to keep it short.
void SetPayStoreProducts(PayStore store, std::string json) {
    const Value products = Base::Json::TryParse(json).value_or(Value());
    Locked(store, [&](StoreState& s) { s.Products = products.IsList() ? products.AsList() : ValueList(); });
}

// Reads the file, not memory, so it also gives purchases kept there before this state was made.
std::string PayStorePurchases(PayStore store) {
    return Locked(store, [store](StoreState&) { return Base::Json::Write(Value(LoadPurchases(store))); });
}

void InstallPayWrappers() {
    DefinePaypal();
    DefineCatappult();
    DefineFlexion();
    DefineChannelPay();
}

} // namespace Simulated
