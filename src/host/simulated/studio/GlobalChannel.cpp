/*
 * Plays the global channel: configuration, custom parameters, store and login-platform sheet. The
 * channel's methods and the host's setters meet in one Channel, which is reached only through
 * Locked. Each method copies what it needs under the lock and lets go before it calls a listener
 * or the sheet watcher. A sheet opens with selectLoginPlatform and ends through
 * AnswerLoginPlatformSheet or dismissLoginPlatforms, while store queries and billing flows answer
 * from values set beforehand.
 */
#include "host/simulated/studio/GlobalChannel.h"

#include "base/codec/Json.h"
#include "base/text/Format.h"
#include "host/simulated/DeviceState.h"
#include "host/simulated/DeviceThreads.h"
#include "host/simulated/java/StandIn.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace Simulated {
namespace {

using Java::Object;

/// The player closed the sheet.
constexpr int SheetClosed = 2003;

// Mutex guards every other field. OpenSheet is the listener of the sheet on screen, and null means
// that none is open; Sheets only grows, so it still holds those that were closed or replaced.
struct Channel {
    std::mutex Mutex;
    std::string Config = "{}";
    std::map<std::string, std::string> CustomParams;
    std::vector<std::string> Sheets;
    /// The sheet on screen: a newer one takes its place.
    Object OpenSheet;
    std::function<void(const std::optional<std::string>&)> SheetWatcher;
    Base::ValueList StoreProducts;
    int BillingResult = 2000;
    int Purchases = 0;
};

Channel& TheChannel() {
    static DeviceState<Channel> s_Channel;
    return *s_Channel;
}

// Runs `use` with the lock held and returns its result by value, so a caller gets a copy and never
// a reference into the state. The mutex is not recursive: `use` must not call Locked again, nor
// anything that does, such as TellWatcher.
template <class F>
auto Locked(F use) {
    const std::lock_guard lock(TheChannel().Mutex);
    return use(TheChannel());
}

// The watcher is copied out and called without the lock, so it may itself ask whether a sheet is
// open or answer it. Without a watcher nothing happens.
void TellWatcher(const std::optional<std::string>& options) {
    if (const auto watcher = Locked([](Channel& c) { return c.SheetWatcher; })) {
        watcher(options);
    }
}

} // namespace

void InstallGlobalChannel() {
    Define(GlobalChannelClass)
        .Singleton()
        .Method("getXmlConfigString", [](const Object&) { return Locked([](Channel& c) { return c.Config; }); })
        .Method("getCustomParams",
                [](const Object&, const std::string& key) {
                    // Looks the key up with find, so asking for an unknown key gives empty text
                    // and adds no entry.
                    return Locked([&](Channel& c) {
                        const auto found = c.CustomParams.find(key);
                        return found == c.CustomParams.end() ? std::string() : found->second;
                    });
                })
        .Method("getPayProvider", [](const Object&) { return std::string(GlobalPayProvider); })
        .Method("init",
                [](const Object&, const std::string&, bool, const Object& listener, const Object& /*invoker*/) {
                    Notify(listener, "onSdkFinish", 2000, std::string("Global channel ready."), std::string());
                    return true;
                })
        .Answer("callGetCodeListener")
        .Answer("toast", true)
        .Method("dismissLoginPlatforms",
                [](const Object&) {
                    // Taking and clearing the listener in one step means that only one caller sees
                    // the sheet close, and the watcher is told just once. The sheet's own listener
                    // hears nothing of a dismissal, and the answer is true even when no sheet was
                    // open.
                    if (Locked([](Channel& c) { return static_cast<bool>(std::exchange(c.OpenSheet, nullptr)); })) {
                        TellWatcher(std::nullopt);
                    }
                    return true;
                })
        .Answer("setPayVerifyDedupEnabled")
        .Method(
            "nyxQueryProductDetailsAsync",
            [](const std::vector<std::string>& inApp, const std::vector<std::string>& subs, const Object& listener) {
                // Walks the store's products, not the requested ids. With products a, b, c, a
                // query for in-app c and subscription a gives a, c. An id in both lists still
                // gives its product once, and unknown ids are left out without an error.
                Base::ValueList found = Locked([&](Channel& c) {
                    Base::ValueList named;
                    for (const Base::Value& product : c.StoreProducts) {
                        // An entry that is not an object must not be indexed, so it gets an empty
                        // id.
                        const std::string id = product.IsMap() ? Base::ToText(product["productId"]) : "";
                        if (std::ranges::count(inApp, id) + std::ranges::count(subs, id) > 0) {
                            named.push_back(product);
                        }
                    }
                    return named;
                });
                Notify(listener, "onSdkFinish", 2000, std::string("Query succeed."),
                       Base::Json::Write(Base::Value(std::move(found))));
                return true;
            })
        .Method("nyxLaunchBillingFlow",
                [](const std::string& productId, const std::string& accountId, const std::string& profileId,
                   const Object& listener, const Object& /*activity*/) {
                    // The count rises for refused flows too, so token numbers can skip: if the
                    // first flow is refused and the second succeeds, the second gets
                    // "global-token-2".
                    const auto [code, number] =
                        Locked([](Channel& c) { return std::pair(c.BillingResult, ++c.Purchases); });
                    std::string purchase;
                    // Only code 2000 carries a purchase; any other code sends empty text in its
                    // place.
                    if (code == 2000) {
                        Base::ValueMap record;
                        record.Set("productId", productId);
                        record.Set("obfuscatedAccountId", accountId);
                        record.Set("obfuscatedProfileId", profileId);
                        record.Set("purchaseToken", "global-token-" + std::to_string(number));
                        purchase = Base::Json::Write(Base::Value(std::move(record)));
                    }
                    Notify(listener, "onSdkFinish", code, std::string(code == 2000 ? "Purchased." : "Not purchased."),
                           purchase);
                    return true;
                })
        .Method("consumePurchaseProduct",
                [](const std::string&, const Object& listener) {
                    // Consuming succeeds for any purchase, since the channel keeps no list of what
                    // was bought.
                    Notify(listener, "onSdkFinish", 2000, std::string("Consumed."), std::string());
                    return true;
                })
        .Method("selectLoginPlatform", [](const Object&, const std::string& options, const Object& listener) {
            // The history and the open sheet change under one lock, so no reader sees one without
            // the other. The listener of a sheet that is replaced is dropped without a call.
            Locked([&](Channel& c) {
                c.Sheets.push_back(options);
                c.OpenSheet = listener;
            });
            TellWatcher(options);
            return true;
        });
}

// Text that is not valid JSON, or is not an array, empties the store instead of failing.
void SetGlobalStoreProducts(std::string json) {
    const Base::Value products = Base::Json::TryParse(json).value_or(Base::Value());
    Locked([&](Channel& c) { c.StoreProducts = products.IsList() ? products.AsList() : Base::ValueList(); });
}

void SetGlobalBillingResult(int code) {
    Locked([&](Channel& c) { c.BillingResult = code; });
}

void SetGlobalConfig(std::string json) {
    Locked([&](Channel& c) { c.Config = std::move(json); });
}

void SetGlobalCustomParam(const std::string& key, std::string value) {
    Locked([&](Channel& c) { c.CustomParams[key] = std::move(value); });
}

std::string GlobalCustomParam(const std::string& key) {
    return Locked([&](Channel& c) {
        const auto found = c.CustomParams.find(key);
        return found == c.CustomParams.end() ? std::string() : found->second;
    });
}

void OnLoginPlatformSheetChange(std::function<void(const std::optional<std::string>& options)> watcher) {
    Locked([&](Channel& c) { c.SheetWatcher = std::move(watcher); });
}

std::vector<std::string> LoginPlatformSheets() {
    return Locked([](Channel& c) { return c.Sheets; });
}

bool IsLoginPlatformSheetOpen() {
    return Locked([](Channel& c) { return static_cast<bool>(c.OpenSheet); });
}

// Any code but 2003 leaves the sheet open, so it can be answered again, for example with 2000 and
// then 2003.
bool AnswerLoginPlatformSheet(int code, const std::string& data) {
    Object listener;
    // The result tests the copied listener, because OpenSheet may already have been cleared by
    // then.
    if (!Locked([&](Channel& c) {
            listener = c.OpenSheet;
            if (code == SheetClosed) {
                c.OpenSheet = nullptr;
            }
            return static_cast<bool>(listener);
        })) {
        return false;
    }
    // The watcher hears of the closing before the notification to the sheet's listener is made.
    if (code == SheetClosed) {
        TellWatcher(std::nullopt);
    }
    Notify(listener, "onSdkFinish", code, std::string(), data);
    return true;
}

} // namespace Simulated
