/*
 * Answers the game's calls to the billing wrapper from one Store of settable results and a
 * purchases file on disk. A call reads or changes these under the store's lock, and hands its
 * outcome to a listener through CallLater after the lock is released. Billing records are JSON
 * maps wrapped as device objects, whose getters look up fields by name. "initial" has to run
 * before "launchBillingFlow", since purchases are reported to the listener it stored. The
 * activity's preferences are kept here too, in a file of their own under the same lock.
 */
#include "host/simulated/studio/PlayBilling.h"

#include "base/codec/Json.h"
#include "base/io/File.h"
#include "base/text/Format.h"
#include "host/simulated/DeviceState.h"
#include "host/simulated/DeviceThreads.h"
#include "host/simulated/android/Activity.h"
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

constexpr int Ok = 0;
constexpr int ItemNotOwned = 8;

struct Store {
    std::mutex Mutex;
    ValueList Products;
    // Tells a list that was set but is empty from one never set: after "[]" a query finds nothing,
    // while an unset list makes it read CatalogueFile.
    bool ProductsSet = false;
    int QueryCode = Ok;
    std::string QueryDebug;
    /// The purchase listener of the last "initial".
    Object PurchasesUpdated;
    int64_t Purchases = 0;
    int SetupCode = Ok;
    std::string SetupDebug;
    bool FeatureSupported = true;
    int LaunchCode = Ok;
    std::string LaunchDebug;
    bool Silent = false;
};

Store& TheStore() {
    static DeviceState<Store> s_Store;
    return *s_Store;
}

std::filesystem::path PurchasesFile() {
    return std::filesystem::path(Engine::Application::PersistentDataPath()).parent_path() / "play-store" /
           "purchases.json";
}

/// The products of a store whose products were never set.
std::filesystem::path CatalogueFile() {
    return std::filesystem::path(Engine::Application::PersistentDataPath()).parent_path() / "play-store" /
           "products.json";
}

/// Under the store's lock.
ValueList LoadPurchases() {
    return ReadStoreList(PurchasesFile());
}

// Replaces the whole list. A caller must load, change and save inside one Locked call, or a change
// made in between by another thread is overwritten.
void SavePurchases(const ValueList& purchases) {
    WriteStoreList(PurchasesFile(), purchases);
}

/// A device object whose getters answer the members of `fields`; nested objects and arrays become objects and
/// lists of their own.
Object Wrap(const Value& value, std::string_view className);

Object WrapList(const ValueList& items, std::string_view elementClass) {
    Object list = Java::New("java.util.ArrayList");
    for (const Value& item : items) {
        list.Call<bool>("add", Wrap(item, elementClass));
    }
    return list;
}

// Just the top level is wrapped here, and a value that is not a map becomes null. Nested offers
// and phases stay plain values among the fields until a getter from DefineRecords wraps them on
// request.
Object Wrap(const Value& value, std::string_view className) {
    if (!value.IsMap()) {
        return nullptr;
    }
    const std::shared_ptr<Instance> instance = Define(className).Make();
    instance->With<ValueMap>([&](ValueMap& fields) { fields = value.AsMap(); });
    return instance;
}

// Runs `use` with the mutex held. std::mutex is not recursive, so `use` must not call Locked
// again, directly or through a function that does. The plain auto return type drops references, so
// what comes back is a copy that can be used after the lock is gone.
template <class F>
auto Locked(F use) {
    const std::lock_guard lock(TheStore().Mutex);
    return use(TheStore());
}

Object Result(int code, const std::string& debug) {
    ValueMap fields;
    fields.Set("responseCode", code);
    fields.Set("debugMessage", debug);
    return Wrap(Value(std::move(fields)), "com.android.billingclient.api.BillingResult");
}

/// Declares a class whose getters read the object's fields.
void Getters(std::string_view className, std::initializer_list<std::pair<const char*, const char*>> getters) {
    StandIn& standIn = Define(className);
    for (const auto& [method, field] : getters) {
        standIn.Method(method, [field = std::string(field)](ValueMap& fields) {
            // A missing field answers an empty Value and raises no error, so a getter's field name
            // has to match the JSON key or the name given to record.Set exactly.
            const Value* value = fields.Find(field);
            return value ? *value : Value();
        });
    }
}

void DefineRecords() {
    Getters("com.android.billingclient.api.BillingResult",
            {{"getResponseCode", "responseCode"}, {"getDebugMessage", "debugMessage"}});
    Getters("com.android.billingclient.api.ProductDetails",
            {{"getProductId", "productId"}, {"getProductType", "type"}});
    Define("com.android.billingclient.api.ProductDetails")
        .Method("getOneTimePurchaseOfferDetails",
                [](ValueMap& fields) {
                    const Value* offer = fields.Find("oneTimePurchaseOfferDetails");
                    return offer ? Wrap(*offer, "com.android.billingclient.api.OneTimePurchaseOfferDetails") : Object();
                })
        .Method("getSubscriptionOfferDetails", [](ValueMap& fields) {
            const Value* offers = fields.Find("subscriptionOfferDetails");
            return offers && offers->IsList()
                       ? WrapList(offers->AsList(), "com.android.billingclient.api.SubscriptionOfferDetails")
                       : Object();
        });
    // The offer answers itself as its pricing phases object, so
    // getPricingPhases().getPricingPhaseList() ends on the same fields and needs no class in
    // between.
    Define("com.android.billingclient.api.SubscriptionOfferDetails").Method("getPricingPhases", [](Instance& self) {
        return self.Self();
    });
    Define("com.android.billingclient.api.SubscriptionOfferDetails")
        .Method("getPricingPhaseList", [](ValueMap& fields) {
            const Value* phases = fields.Find("pricingPhases");
            return phases && phases->IsList() ? WrapList(phases->AsList(), "com.android.billingclient.api.PricingPhase")
                                              : Object();
        });
    // One-time offers and pricing phases carry the same three price fields. std::pair deduces
    // const char* from the literals, which gives the list the exact type that Getters takes.
    const auto price = {std::pair{"getFormattedPrice", "formattedPrice"},
                        std::pair{"getPriceAmountMicros", "priceAmountMicros"},
                        std::pair{"getPriceCurrencyCode", "priceCurrencyCode"}};
    Getters("com.android.billingclient.api.OneTimePurchaseOfferDetails", price);
    Getters("com.android.billingclient.api.PricingPhase", price);
    Getters("com.android.billingclient.api.PricingPhase", {{"getBillingPeriod", "billingPeriod"},
                                                           {"getRecurrenceMode", "recurrenceMode"},
                                                           {"getBillingCycleCount", "billingCycleCount"}});
    Getters("com.android.billingclient.api.Purchase", {{"getPurchaseToken", "purchaseToken"},
                                                       {"getOriginalJson", "originalJson"},
                                                       {"isAcknowledged", "acknowledged"},
                                                       {"getPurchaseState", "purchaseState"},
                                                       {"getSignature", "signature"}});
    Define("com.android.billingclient.api.Purchase")
        .Method("getProducts",
                [](ValueMap& fields) {
                    Object list = Java::New("java.util.ArrayList");
                    if (const Value* product = fields.Find("productId")) {
                        list.Call<bool>("add", *product);
                    }
                    return list;
                })
        .Method("getAccountIdentifiers", [](ValueMap& fields) {
            // The account ids sit among the purchase's own fields, so the whole map is wrapped
            // again under the class whose getters read them.
            return Wrap(Value(fields), "com.android.billingclient.api.AccountIdentifiers");
        });
    Getters("com.android.billingclient.api.AccountIdentifiers",
            {{"getObfuscatedAccountId", "obfuscatedAccountId"}, {"getObfuscatedProfileId", "obfuscatedProfileId"}});
}

std::filesystem::path PreferencesFile() {
    return std::filesystem::path(Engine::Application::PersistentDataPath()).parent_path() / "shared-prefs" /
           "activity.json";
}

/// The activity's private preferences, kept on disk as the device keeps them. Under the store's lock.
ValueMap LoadPreferences() {
    std::error_code missing;
    if (!std::filesystem::is_regular_file(PreferencesFile(), missing)) {
        return {};
    }
    const std::optional<Value> stored = Base::Json::TryParse(Base::File::ReadText(PreferencesFile().string()));
    return stored && stored->IsMap() ? stored->AsMap() : ValueMap();
}

void DefinePreferences() {
    // The mode is ignored and the new object holds no values itself: getString reads the file each
    // time, so an object obtained earlier sees later commits too.
    Define(ActivityClass).Method("getPreferences", [](int /*mode*/) {
        return Define("android.content.SharedPreferences").Make();
    });
    Define("android.content.SharedPreferences")
        .Method("getString",
                [](const std::string& key, const Value& fallback) {
                    const ValueMap stored = Locked([](Store&) { return LoadPreferences(); });
                    const Value* value = stored.Find(key);
                    return value && value->IsText() ? *value : fallback;
                })
        .Method("edit", [] { return Define("android.content.SharedPreferences$Editor").Make(); });
    Define("android.content.SharedPreferences$Editor")
        .Method("putString",
                [](Instance& self, const std::string& key, const Value& value) {
                    self.With<ValueMap>([&](ValueMap& edits) { edits.Set(key, value); });
                    return self.Self();
                })
        .Method("commit", [](Instance& self) {
            // Taking the edits out leaves the editor empty, so committing it again does not write
            // them a second time.
            const ValueMap edits = self.With<ValueMap>([](ValueMap& pending) { return std::exchange(pending, {}); });
            Locked([&](Store&) {
                // Loading again under the lock merges the edits into what is on disk now: with a
                // stored and b pending, the file ends up holding both, and what another editor
                // committed before is not lost.
                ValueMap stored = LoadPreferences();
                for (const auto& [key, value] : edits) {
                    stored.Set(key, value);
                }
                std::filesystem::create_directories(PreferencesFile().parent_path());
                Base::File::WriteAtomic(PreferencesFile().string(), Base::Json::Write(Value(std::move(stored))));
            });
            return true;
        });
}

Object PurchaseObject(const Value& purchase) {
    ValueMap fields = purchase.AsMap();
    // The text is written from the unchanged purchase, so originalJson does not contain itself.
    // The purchase has to be a map.
    fields.Set("originalJson", Base::Json::Write(purchase));
    return Wrap(Value(std::move(fields)), "com.android.billingclient.api.Purchase");
}

Object PurchaseList(const ValueList& purchases) {
    Object list = Java::New("java.util.ArrayList");
    for (const Value& purchase : purchases) {
        list.Call<bool>("add", PurchaseObject(purchase));
    }
    return list;
}

void DefineArrayList() {
    // A negative capacity is raised to 0 first, since cast to size_t it would become a huge number
    // and reserve would throw.
    Define("java.util.ArrayList")
        .Constructor([](ValueList& items, int capacity) { items.reserve(static_cast<size_t>(std::max(capacity, 0))); })
        .Method("addAll",
                [](ValueList& items, const Object& other) {
                    // The elements are fetched into a list of their own first, so a list can be
                    // added to itself without the insertion disturbing what it reads. The answer
                    // is true when something was added, as in Java.
                    const auto added = other.Call<ValueList>("toArray");
                    items.insert(items.end(), added.begin(), added.end());
                    return !added.empty();
                })
        .Method("clear", [](ValueList& items) { items.clear(); });
}

/// The store's products of that type among `ids`, or the store's set failure.
bool QueryProductDetails(const std::vector<std::string>& ids, const std::string& type, const Object& listener) {
    // Products, code and message are read under one lock, so they belong together. The loop runs
    // over the store's products and not over the ids: ids b, a, a against a store of a and b
    // answer a, b, and an unknown id is left out. Until products are set, the catalogue file is
    // read again for each query.
    const auto [products, code, debug] = Locked([&](Store& s) {
        ValueList named;
        for (const Value& product : s.ProductsSet ? s.Products : ReadStoreList(CatalogueFile())) {
            if (product.IsMap() && Base::ToText(product["type"]) == type &&
                std::ranges::count(ids, Base::ToText(product["productId"])) > 0) {
                named.push_back(product);
            }
        }
        return std::tuple(named, s.QueryCode, s.QueryDebug);
    });
    // A failing query passes null instead of a list, whatever products matched. The method itself
    // returns true, as the outcome travels through the listener.
    CallLater(listener, "onProductDetailsResponse", Result(code, debug),
              code == Ok ? WrapList(products, "com.android.billingclient.api.ProductDetails") : Object());
    return true;
}

/// Buys the product at once, keeps the unacknowledged purchase and tells the listener of the last "initial", unless
/// the store is set to fail the dialog or to stay silent.
bool LaunchBillingFlow(const Object& details, const std::string& accountId, const std::string& profileId,
                       const Object& /*activity*/) {
    // Without details there is nothing to buy: false is returned, and no listener hears of it.
    if (!details) {
        return false;
    }
    const auto productId = details.Call<std::string>("getProductId");
    const auto [code, debug, owner] =
        Locked([](Store& s) { return std::tuple(s.LaunchCode, s.LaunchDebug, s.PurchasesUpdated); });
    if (code != Ok) {
        // The dialog closes without a purchase.
        CallLater(owner, "onPurchasesUpdated", Result(code, debug), Object());
        return true;
    }
    // The purchase is counted, recorded and saved under one lock, so two purchases at once cannot
    // share a number or drop each other's record. The listener is read again here, so a newer
    // "initial" gets the report.
    const auto [purchase, listener, silent] = Locked([&](Store& s) {
        ValueList purchases = LoadPurchases();
        ValueMap record;
        record.Set("productId", productId);
        // With profile p7 and one purchase counted before, the token is play-token-p7-2. The order
        // id below reuses the raised count and becomes GPA.p7-2.
        record.Set("purchaseToken", Base::Format("play-token-{0}-{1}", profileId, ++s.Purchases));
        record.Set("obfuscatedAccountId", accountId);
        record.Set("obfuscatedProfileId", profileId);
        record.Set("acknowledged", false);
        record.Set("orderId", Base::Format("GPA.{0}-{1}", profileId, s.Purchases));
        record.Set("purchaseState", 1);
        record.Set("signature", "sig+/=" + profileId);
        purchases.emplace_back(record);
        SavePurchases(purchases);
        return std::tuple(Value(std::move(record)), s.PurchasesUpdated, s.Silent);
    });
    if (!silent) {
        CallLater(listener, "onPurchasesUpdated", Result(Ok, ""), PurchaseList({purchase}));
    }
    return true;
}

// Consuming removes the purchase from the file, so a second call with the same token answers
// ItemNotOwned. The listener is given the token in both cases, which tells it which request the
// result belongs to.
bool ConsumePurchase(const std::string& token, const Object& listener) {
    const bool owned = Locked([&](Store&) {
        ValueList purchases = LoadPurchases();
        const auto removed =
            std::erase_if(purchases, [&](const Value& p) { return Base::ToText(p["purchaseToken"]) == token; });
        SavePurchases(purchases);
        return removed > 0;
    });
    CallLater(listener, "onConsumeResponse", Result(owned ? Ok : ItemNotOwned, ""), token);
    return true;
}

// Unlike consuming, this keeps the purchase and sets its flag, so repeating it answers Ok again
// until the purchase is consumed.
bool AcknowledgePurchase(const std::string& token, const Object& listener) {
    const bool owned = Locked([&](Store&) {
        ValueList purchases = LoadPurchases();
        bool found = false;
        for (Value& p : purchases) {
            if (Base::ToText(p["purchaseToken"]) == token) {
                p.AsMap().Set("acknowledged", true);
                found = true;
            }
        }
        SavePurchases(purchases);
        return found;
    });
    CallLater(listener, "onAcknowledgePurchaseResponse", Result(owned ? Ok : ItemNotOwned, ""));
    return true;
}

} // namespace

void InstallPlayBilling() {
    DefineRecords();
    DefinePreferences();
    DefineArrayList();
    Define(PlayBillingClass)
        .Constructor()
        .Method("initial",
                [](const Object& /*activity*/, const Object& updatedListener) {
                    Locked([&](Store& s) { s.PurchasesUpdated = updatedListener; });
                    return true;
                })
        .Method("startConnection",
                [](const Object& listener) {
                    const auto [code, debug] = Locked([](Store& s) { return std::pair(s.SetupCode, s.SetupDebug); });
                    CallLater(listener, "onBillingSetupFinished", Result(code, debug));
                    return true;
                })
        .Answer("endConnection", true)
        .Method("isProductListFeatureSupported", [] { return Locked([](Store& s) { return s.FeatureSupported; }); })
        .Method("queryProductDetailsAsync", &QueryProductDetails)
        .Method("launchBillingFlow", &LaunchBillingFlow)
        .Method("queryPurchasesAsync",
                [](const std::string& /*type*/, const Object& listener) {
                    // The type is ignored, so all kept purchases are answered together. Locked
                    // returns the loaded list first, and the device objects are built after the
                    // lock is released.
                    CallLater(listener, "onQueryPurchasesResponse", Result(Ok, ""),
                              PurchaseList(Locked([](Store&) { return LoadPurchases(); })));
                    return true;
                })
        .Method("consumeAsync", &ConsumePurchase)
        .Method("acknowledgePurchase", &AcknowledgePurchase);
}

// Text that does not parse or is not an array leaves an empty store and still sets ProductsSet, so
// the catalogue file is no longer read.
void SetPlayBillingProducts(std::string json) {
    const Value products = Base::Json::TryParse(json).value_or(Value());
    Locked([&](Store& s) {
        s.Products = products.IsList() ? products.AsList() : ValueList();
        s.ProductsSet = true;
    });
}

void SetPlayBillingQueryResult(int code, std::string debugMessage) {
    Locked([&](Store& s) {
        s.QueryCode = code;
        s.QueryDebug = std::move(debugMessage);
    });
}

// A call without the third argument turns the feature support back on, as true is its default.
void SetPlayBillingSetupResult(int code, std::string debugMessage, bool featureSupported) {
    Locked([&](Store& s) {
        s.SetupCode = code;
        s.SetupDebug = std::move(debugMessage);
        s.FeatureSupported = featureSupported;
    });
}

void SetPlayBillingLaunchResult(int code, std::string debugMessage) {
    Locked([&](Store& s) {
        s.LaunchCode = code;
        s.LaunchDebug = std::move(debugMessage);
    });
}

void SetPlayBillingSilent(bool silent) {
    Locked([&](Store& s) { s.Silent = silent; });
}

std::string PlayBillingPurchases() {
    return Locked([](Store&) { return Base::Json::Write(Value(LoadPurchases())); });
}

} // namespace Simulated
