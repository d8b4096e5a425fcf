// Purchases: the check of the last open order, the server order and the hand-over to the store's channel.
#include "sdk/pay/SDKPayV3.h"

#include "base/text/Format.h"
#include "base/text/Strings.h"
#include "sdk/account/InternalSDK.h"
#include "sdk/account/SDKAuth.h"
#include "sdk/core/AnswerOnce.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/RateGuard.h"
#include "sdk/core/collector/UploadLogUtil.h"
#include "sdk/core/foundation/HostAddress.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/log/Secrets.h"
#include "sdk/core/runtime/RunState.h"
#include "sdk/core/session/SessionTicket.h"
#include "sdk/device/channel/GlobalSDK.h"
#include "sdk/device/channel/NyxSdk.h"
#include "sdk/login/AndroidLoginProxy.h"
#include "sdk/pay/PayOrders.h"
#include "sdk/pay/PaySupport.h"
#include "sdk/pay/web/AggregatePay.h"

#include <atomic>
#include <memory>

namespace NYX {
namespace {

using PaySupport::Collector;
using PaySupport::Text;

using Code = SDKPayV3ErrorCode;
using Provider = SDKPayV3Proxy::Provider;

constexpr int64_t ThrottleMs = 300;
constexpr const char* CancelBeforeNewOrder =
    "Prevent the inability to create a new order and cancel the current order.";

/// Set while one purchase checks the order list; each way out of the check clears it. It is run state, ended as the
/// end of the process ends it: a check whose cancel was still out at a quit is never answered, and its flag would
/// otherwise refuse every purchase of the next start. Each check clears the flag of the run that set it, never that of
/// a later run.
using CheckLock = std::shared_ptr<std::atomic<bool>>;

// Hands out a shared pointer and not a reference: a check still waiting for its cancel keeps its
// own flag alive, even when a later run already has a new one.
CheckLock TheCheckLock() {
    struct Lock {
        CheckLock Held = std::make_shared<std::atomic<bool>>(false);
    };
    static RunState<Lock> s_Lock;
    return (*s_Lock).Held;
}

// An empty text stands for no reported provider, so callers can compare it without a test.
std::string ReportedProvider() {
    return NyxSdk::GetProviderFromCcn().value_or("");
}

// ANDROID only names the platform's channel; the service is told the provider behind it. Every
// other provider is passed on as it is.
std::string RealProvider(const BuyItemInfo& info) {
    return info.Provider == Provider::ANDROID ? ReportedProvider() : info.Provider;
}

/// A mainland channel's chosen pay type goes when its purchase cannot go on.
void ResetAndroidPayType(const BuyItemInfo& info) {
    if (info.Provider != Provider::ANDROID) {
        return;
    }
    const std::string real = ReportedProvider();
    if (real == Provider::WECHAT || real == Provider::ALIPAY) {
        NyxSdk::Call(NyxSdk::Action::SetPayExtraInfo, std::string());
    }
}

// Makes room for a new order by closing at most one open order first. The answer can come before
// this returns, when nothing is open, or later, when a cancel has to go to the service. Further
// open orders wait for the checks of later purchases.
void CheckLocalOrderList(SDKPayV3::GeneralCallback callback) {
    const CheckLock lock = TheCheckLock();
    // Setting the flag and reading its old value are one step, so of two purchases arriving
    // together only one sees false and goes on. The refused one must not clear the flag, as it
    // belongs to the other check.
    if (lock->exchange(true)) {
        callback(Code::IAS_ERROR_UNKNOWN_ERROR, "There is an unprocessed payment process, try again later.", {});
        return;
    }
    // The flag is cleared before the callback runs, so a purchase started from within the callback
    // is not refused by the check that has just ended.
    const auto finish = [callback, lock](Code code, const std::string& message, const Base::Value& data) {
        *lock = false;
        callback(code, message, data);
    };
    std::optional<std::string> open;
    try {
        if (PayOrders::GetOrderDict().empty()) {
            finish(Code::IAS_SUCCESS, "Local order is empty.", {});
            return;
        }
        open = PayOrders::LastOpenOrder();
    } catch (...) {
        *lock = false;
        // The handler in BuyItem answers the purchase. Were the flag left set here, every later
        // purchase of this run would be refused.
        throw;
    }
    if (!open) {
        // The purchase is answered first and old records are cleared out afterwards, so the
        // clearing does not hold it up.
        finish(Code::IAS_SUCCESS, "", {});
        PayOrders::RemoveExpiredOrder(SDKPayV3::OrderExpiryDays);
        return;
    }
    // The flag stays set until the service answers, which keeps other purchases out meanwhile. The
    // id is copied into the callback because the local variable is gone by then.
    SDKPayV3::CancelOrder(
        *open,
        [finish, id = *open](bool success, const std::string& message, const std::optional<std::string>& /*data*/) {
            // Read again: what was stored or marked while the request was out stays. A cancel the service refuses,
            // for an order it does not know or one that was paid, would be refused again before every purchase: the
            // order is set aside instead, and a payment of it waits in its channel's cache for the heartbeat.
            if (success) {
                PayOrders::MarkFinished(id);
            } else {
                NYX_LOG("Fail cancel order, set it aside.{0} msg={1}", id, message);
                PayOrders::SetAside(id);
            }
            // Success is reported even for a refused cancel, so an old order does not block a new
            // one. The code that goes on from here sees a failure only when another check held the
            // flag.
            finish(Code::IAS_SUCCESS, success ? "Success" : "Set aside order.msg=" + message, {});
            PayOrders::RemoveExpiredOrder(SDKPayV3::OrderExpiryDays);
        },
        CancelBeforeNewOrder);
}

// Clears orders the service still counts as unpaid, which the local list may not know. The cancels
// go out without callbacks and leave the local flags alone. A failed query simply ends here, since
// the purchase that led to it is answered separately.
void CancelUnpaidOrders(const BuyItemInfo& info) {
    SDKPayV3::QueryNotVerifyOrder(
        info.ClientID, info.AccountID, info.ServerID, RealProvider(info),
        [](bool success, const std::string& /*message*/, const std::optional<std::string>& data) {
            if (!success) {
                return;
            }
            for (const std::string& orderId : SDKPayV3::ReadUnpaidOrders(Text(data))) {
                SDKPayV3::CancelOrder(orderId, nullptr, "After queryNotVerifyOrder.");
            }
        });
}

// Takes the service's reply to a paid-for order's creation and ends in one of four ways: no order
// was made, the web checkout takes over, the channel is missing, or the channel starts the
// payment. Exceptions are left to OnOrderCreated, which turns them into an answer.
void HandleBuyItem(const std::optional<std::string>& data, const BuyItemInfoPtr& info,
                   const SDKPayV3::BuyItemCallBack& callBack) {
    Collector().UploadKeyLogs(UploadLogUtil::SdkPayBuyItem, info->ToString());
    SDKPayV3::CreatedOrder created = SDKPayV3::ReadCreatedOrder(Text(data));
    const std::string& orderId = created.OrderId;
    if (!created.Created()) {
        // The purchase still fails; the cancels run beside it and only make way for a later
        // attempt.
        if (created.HasUnpaid) {
            CancelUnpaidOrders(*info);
        }
        const std::string message = "Create order failed, try again later, message: " + created.Error;
        callBack(Code::IAS_ERROR_UNKNOWN_ERROR, message, Base::Value(data));
        Collector().UploadCallback(UploadLogUtil::CN_NYX_BUY, CodeName(Code::IAS_ERROR_UNKNOWN_ERROR), message,
                                   info->Provider);
        Collector().UploadKeyLogs(UploadLogUtil::SDKPayV3BuyItem, "msg: " + message, info->Provider,
                                  "data: " + MaskSecrets(Text(data)));
        return;
    }

    // This name is for the reports and the choice of the web checkout's log, not for finding the
    // channel, which goes by info->Provider. An ANDROID purchase outside the domestic channels can
    // thus be reported under the global provider while the ANDROID channel carries it out.
    std::string realProvider = info->Provider;
    std::string globalProvider;
    if (info->Provider == Provider::ANDROID && !NyxSdk::IsDomesticChannel()) {
        globalProvider = GlobalSDK::Instance().GetGlobalPayProvider();
        if (!Base::IsBlank(globalProvider)) {
            realProvider = globalProvider;
        }
    }
    if (realProvider == Provider::GOOGLE_CHANNEL_PAY) {
        realProvider = Provider::GOOGLE_PAY;
    }
    // Success here means that the order exists, not that it is paid, and its data is the order id.
    // This way returns before StoreOrder, so the next purchase's check does not find the order in
    // the local list and does not cancel it.
    if (info->Provider == Provider::AGGREGATE || globalProvider == Provider::AGGREGATE) {
        callBack(Code::IAS_SUCCESS, "create order success", Base::Value(orderId));
        AggregatePay::GotoBrowser(info, orderId);
        return;
    }

    // The payment fields must be in the info before StoreOrder, because the stored record is made
    // from it and the channel reads the same object. The order id was not moved out of the reply,
    // so the reference to it still holds.
    info->PaymentURL = std::move(created.PaymentURL);
    info->PrepayInfo = std::move(created.PrepayInfo);
    info->OrderUUID = std::move(created.OrderUUID);
    // Stored before the channel is called: if the payment breaks off or the program ends, the next
    // purchase still finds the order open and can cancel it.
    PayOrders::StoreOrder(orderId, *info);

    SDKPayV3Proxy* channel = SDKPayV3Proxy::P(info->Provider);
    // The order has been stored by now and stays open, so the check before the next purchase deals
    // with it.
    if (!channel) {
        SDKPayV3::SendPayLog(Code::PAY_CP_CHANNEL_NOT_EXIST, realProvider, orderId, {});
        callBack(Code::PAY_CP_CHANNEL_NOT_EXIST, info->Provider + " channel not exist! ", Base::Value(data));
        Collector().UploadKeyLogs(UploadLogUtil::SDKPayV3BuyItem, info->Provider + " channel not exist!");
        return;
    }
    // The session ticket is taken at the hand-over, so the answer is measured against the session
    // in which the payment began. The provider is copied as well, since the info is shared and can
    // change before the answer comes.
    channel->Buy(
        info, orderId,
        [callBack, realProvider, orderId, provider = info->Provider,
         asked = SessionTicket::Current()](Code code, const std::string& message, const Base::Value& result) {
            // Reported before the session test, so the channel's outcome is on record even when
            // the game is not told of it.
            Collector().UploadKeyLogs(UploadLogUtil::SdkPayBuyItemCallback,
                                      Base::Format("ThirdChannelBuy code={0},msg={1},data={2} ", CodeName(code),
                                                   message, MaskSecrets(Base::ToText(result))),
                                      "rp=" + realProvider + ",orderID=" + orderId);
            if (asked.Drops("the payment of a purchase")) {
                // The game hears of no payment for a session that has gone, and the payment's state is reported for
                // no character of the next one. A paid purchase stays kept by its channel, which sends it for its
                // own order, and so to its own character, until the pay service grants it.
                callBack(Code::IAS_ERROR_UNKNOWN_ERROR, SessionTicket::GoneMessage, {});
                return;
            }
            // The game hears the result first, then the payment's state is reported. Failures, a
            // player's cancel among them if the channel gives it a code of its own, are also sent
            // as a callback event.
            callBack(code, message, result);
            SDKPayV3::SendPayLog(code, realProvider, orderId, result);
            if (code != Code::IAS_SUCCESS) {
                Collector().UploadCallback(
                    UploadLogUtil::CN_CHANNEL_BUY, CodeName(code),
                    "provider=" + provider + ",third_message=" + message + ", orderID=" + orderId, provider);
            }
        },
        Base::Value(data));
}

// A failed request and an exception while its reply is handled both clear the chosen pay type, so
// that the next attempt can choose again. They differ in the code: a failed request gives
// IAS_ERROR_CREATE_ORDER_FAILURE, an exception IAS_ERROR_UNKNOWN_ERROR.
void OnOrderCreated(bool success, const std::string& message, const std::optional<std::string>& data,
                    const BuyItemInfoPtr& info, const SDKPayV3::BuyItemCallBack& callBack) {
    Collector().UploadKeyLogs(UploadLogUtil::SdkCreateOrderCallback,
                              Base::Format("success: {0}, message: {1}, data: {2}", success, message, Text(data)));
    if (!success) {
        ResetAndroidPayType(*info);
        const std::string text =
            Base::Format("Fail create NYX order.message={0} data={1} info={2}", message, Text(data), info->ToString());
        callBack(Code::IAS_ERROR_CREATE_ORDER_FAILURE, text, Base::Value(data));
        Collector().UploadCallback(UploadLogUtil::CN_NYX_BUY, CodeName(Code::IAS_ERROR_CREATE_ORDER_FAILURE), text,
                                   info->Provider);
        Collector().UploadKeyLogs(UploadLogUtil::SdkCreateOrderCallback, "msg: " + text);
        return;
    }
    try {
        HandleBuyItem(data, info, callBack);
    } catch (const std::exception& error) {
        ResetAndroidPayType(*info);
        // Only the library's own exceptions carry a stack trace; for others that part of the
        // message stays empty.
        const auto* failure = dynamic_cast<const Base::Exception*>(&error);
        callBack(Code::IAS_ERROR_UNKNOWN_ERROR,
                 Base::Format("Exception create NYX order. e={0} message={1} stackTrace={2} data={3} info={4}",
                              error.what(), message, failure ? failure->StackTrace() : std::string(), Text(data),
                              info->ToString()),
                 {});
    }
}

/// A purchase whose session ended or was replaced before its order came back goes no further: the store's dialog
/// would charge the player for a character no longer in play. The order stays open and unpaid.
void DropForAGoneSession(const BuyItemInfo& info, const SDKPayV3::BuyItemCallBack& callBack) {
    ResetAndroidPayType(info);
    callBack(Code::IAS_ERROR_CREATE_ORDER_FAILURE, SessionTicket::GoneMessage, {});
    Collector().UploadKeyLogs(UploadLogUtil::SDKPayV3BuyItem, SessionTicket::GoneMessage);
}

// Decides what follows the check of the order list. The ticket comes from before the check, so it
// covers the time the cancel was out, and it is passed on to cover the order request too.
void CreateOrderAfterCheck(const BuyItemInfoPtr& info, const SDKPayV3::BuyItemCallBack& callBack,
                           const std::string& productGroupName, Code code, const std::string& message,
                           const Base::Value& data, const SessionTicket& asked) {
    // Tested before the code, so a purchase of a gone session gets that reason whether or not the
    // check went well.
    if (asked.Drops("a purchase")) {
        DropForAGoneSession(*info, callBack);
        return;
    }
    if (code != Code::IAS_SUCCESS) {
        ResetAndroidPayType(*info);
        const std::string text = "Cancel order failure, can not create new order. msg=" + message;
        callBack(Code::IAS_ERROR_CREATE_ORDER_FAILURE, text, data);
        Collector().UploadCallback(UploadLogUtil::CN_NYX_BUY, CodeName(Code::IAS_ERROR_CREATE_ORDER_FAILURE), text,
                                   info->Provider);
        Collector().UploadKeyLogs(UploadLogUtil::SDKPayV3BuyItem, "msg: " + text);
        return;
    }
    NYX_LOG("To create order after check local order list.");
    // The local copy of the pointer keeps this config alive for the whole call, even if the global
    // one is replaced. Without a config the environment is sent as an empty text.
    const std::shared_ptr<PayConfig> config = GlobalUtil::sPayConfig;
    // The task is not awaited: the result comes through the callback alone. WhileSessionLasts is
    // given one callback for the reply and one for a session that has gone, so the game gets an
    // answer in either case.
    SDKPayV3::CreateOrder(
        info->ClientID, info->AccountID, info->ServerID, RealProvider(*info), info->PayToken, info->ProductID,
        info->Quantity, info->ShopProductKey,
        WhileSessionLasts(
            "the order of a purchase",
            [info, callBack](bool success, const std::string& reply, const std::optional<std::string>& body) {
                OnOrderCreated(success, reply, body, info, callBack);
            },
            [info, callBack] { DropForAGoneSession(*info, callBack); }, asked),
        info->CPProduct, info->CharacterID, info->ExtensionInfo, config ? config->PayEnvironment : std::string(),
        info->UrlScheme, info->CountryCode, productGroupName, info->H5CustomUrl)
        .Forget();
}

// Both texts get the same three arguments: {0} is the error, {1} the extension and {2} the product
// id. A text may leave some out, as the one from BuyItem's outer handler does, but a new
// placeholder must keep to this order.
void FailBuy(const SDKPayV3::BuyItemCallBack& callBack, const std::exception& error, const char* collectorText,
             const char* keyStepText, const std::string& extension, const BuyItemInfo& info) {
    callBack(Code::IAS_ERROR_CREATE_ORDER_FAILURE, error.what(), {});
    Collector().UploadCallback(UploadLogUtil::CN_NYX_BUY, "BuyItem",
                               Base::Format(collectorText, error.what(), extension, info.ProductID), info.Provider);
    Collector().UploadKeyLogs(UploadLogUtil::SDKPayV3BuyItem,
                              Base::Format(keyStepText, error.what(), extension, info.ProductID));
}

} // namespace

// Runs in stages: throttle, choice of a pay type where the channel needs one, check of the order
// list, creation of the order, hand-over to the channel. With a pay type to choose, the method
// runs twice, and only the second pass reaches the check.
void SDKPayV3::BuyItem(BuyItemInfoPtr info, BuyItemCallBack callBack, const std::string& productGroupName,
                       const std::string& extension) {
    // The callback is moved into the wrapper, so every way out below has to use answer and not
    // callBack.
    const BuyItemCallBack answer = AnswerOnce(std::move(callBack), "BuyItem");
    if (!info) {
        answer(Code::IAS_ERROR_MISSING_PARAMETER, "Buy item info is null.", {});
        Collector().UploadKeyLogs(UploadLogUtil::SDKPayV3BuyItem, "Fail buy item while buy item info is null.");
        return;
    }
    try {
        // The provider is part of the key, so purchases through two different providers do not
        // hold each other up.
        if (CommonUtil::IsApiInvokedTooQuick("PAY_V3_BuyItem_" + info->Provider, ThrottleMs)) {
            answer(Code::IAS_IN_PROGRESS, GlobalUtil::sApiRequestInProgress, {});
            Collector().UploadKeyLogs(UploadLogUtil::SDKPayV3BuyItem, GlobalUtil::sApiRequestInProgress);
            return;
        }
        Collector().UploadKeyLogs(UploadLogUtil::CpPayBuyItem, "info=" + info->ToString());
        Collector().UploadCallback(UploadLogUtil::CN_NYX_BUY, "BuyItem",
                                   "Start BuyItem.productGroupName=" + productGroupName + " extension=" + extension +
                                       " ProductID=" + info->ProductID,
                                   info->Provider);

        SDKPayV3Proxy* android = SDKPayV3Proxy::P(std::string_view(Provider::ANDROID));
        // "internal" is what the channel reports while no pay type has been chosen. The android
        // channel must exist too, as it shows the choice.
        if (info->Provider == Provider::ANDROID && android && ReportedProvider() == "internal") {
            // Stands before the choice of a pay type and before any order, so a refused minor
            // leaves nothing behind to cancel. The age is looked at only where certification is
            // required.
            const bool needsCheck = AndroidLoginProxy::IsNeedCertification();
            if (needsCheck && !SDKAuth::GetCertificationInfo().IsAdult) {
                InternalSDK::ShowMinorsPayTips();
                answer(Code::IAS_ERROR_UNKNOWN_ERROR, "minors cannot pay", {});
                return;
            }
            NYX_LOG("start select pay type");
            // The order id is empty because no order exists yet: this call only has the player
            // choose the pay type, and the extension is passed along for it.
            android->Buy(
                info, "",
                [info, answer, productGroupName, extension](Code code, const std::string& message,
                                                            const Base::Value& data) {
                    // With the pay type chosen, the channel reports it as the provider.
                    if (code == Code::IAS_SUCCESS) {
                        // Starts the whole method over, throttle and session ticket included. The
                        // same wrapped answer is passed on, so the game's callback is still the
                        // one given at first.
                        BuyItem(info, answer, productGroupName, extension);
                    } else {
                        answer(code, message, data);
                    }
                },
                Base::Value(extension));
            return;
        }

        // The ticket is taken before the check begins, so a change of session during the cancel is
        // noticed when the check answers.
        CheckLocalOrderList([info, answer, productGroupName, extension, asked = SessionTicket::Current()](
                                Code code, const std::string& message, const Base::Value& data) {
            // The callback can run long after BuyItem has returned, when the handler outside no
            // longer covers it, so it needs its own.
            try {
                CreateOrderAfterCheck(info, answer, productGroupName, code, message, data, asked);
            } catch (const std::exception& error) {
                FailBuy(answer, error,
                        "CheckLocalOrderList callback exception.exception={0} extension={1} ProductID={2}",
                        "create order failure, CheckLocalOrderList callback exception.exception={0} extension={1} "
                        "ProductID={2}",
                        extension, *info);
            }
        });
    } catch (const std::exception& error) {
        // Covers what is thrown before the check answers, such as a failure to read the order
        // list.
        FailBuy(answer, error, "CheckLocalOrderList inner exception.exception={0} extension={1} ProductID={2}",
                "create order failure, CheckLocalOrderList inner exception: {0}", extension, *info);
    }
}

// The parameters are taken by value because this is a coroutine: after it has waited, references
// to the caller's arguments could point to objects that are gone.
Base::Task<> SDKPayV3::CreateOrder(std::string ClientID, std::string AccountID, std::string ServerID,
                                   std::string Provider, std::string PayToken, std::string ProductID,
                                   std::string Quantity, std::string ShopProductKey, SDKPayV3CallBack CallBack,
                                   std::string CPProduct, std::string CharacterID, std::string ExtensionInfo,
                                   std::string env, std::string UrlScheme, std::string CountryCode,
                                   std::string productGroupName, std::string h5ReturnUrl) {
    const SDKPayV3CallBack answer = AnswerOnce(std::move(CallBack), "CreateOrder");
    // The web checkout looks up the country first, and a quit may end the run meanwhile: no order is then made for it,
    // and its game, gone with it, hears nothing.
    const RunTicket run = RunTicket::Current();
    Base::ValueMap params;
    try {
        // An empty pay token is logged as empty and any other as the mask, so the log shows
        // whether there was one without giving it away.
        Collector().UploadKeyLogs(
            UploadLogUtil::SdkCreateOrder,
            Base::Format("ClientID: {0}, AccountID: {1}, ServerID: {2}, Provider: {3}, PayToken: {4}, ProductID: {5} "
                         ",Quantity: {6}, ShopProductKey: {7}, CPProduct: {8}, CharacterID: {9}, ExtensionInfo: {10}, "
                         "env: {11}, CountryCode: {12}, UrlScheme: {13}, productGroupName: {14}",
                         ClientID, AccountID, ServerID, Provider, PayToken.empty() ? "" : SecretMask, ProductID,
                         Quantity, ShopProductKey, CPProduct, CharacterID, ExtensionInfo, env, CountryCode, UrlScheme,
                         productGroupName),
            Provider);
        // These fields go to the service under fixed names. A shop product key made only of blanks
        // is sent as an empty text.
        params = {{"client_id", ClientID},
                  {"account_id", AccountID},
                  {"server_id", ServerID},
                  {"provider", Provider},
                  {"pay_token", PayToken},
                  {"product_id", ProductID},
                  {"quantity", Quantity},
                  {"shop_product_key", Base::IsBlank(ShopProductKey) ? std::string() : ShopProductKey},
                  {"cp_product", CPProduct},
                  {"character_id", CharacterID},
                  {"ext_info", ExtensionInfo},
                  {"env", env}};
        // The only place where this waits before the request is sent. What may have changed
        // meanwhile has to be looked at after it, as the test of the run does.
        params.Set("channel_ext_info", co_await CreateChannelExtInfo(Provider, UrlScheme, CountryCode, h5ReturnUrl));
        if (run.Drops("The order's channel information")) {
            co_return;
        }
        params.Set("user_ip", CommonUtil::GetIP());
        params.Set("goods_group_name", productGroupName);
        // Found by the provider sent to the service. For an ANDROID purchase that is the reported
        // provider, so this can be a different channel from the one that later carries out the
        // payment.
        SDKPayV3Proxy* channel = SDKPayV3Proxy::P(Provider);
        if (Provider == SDKPayV3Proxy::Provider::FLEXION && channel) {
            params.Set("payment_channel", channel->GetExtraParams());
        }
        // A dynamic_cast of a null pointer gives null, so a missing channel is passed over just
        // like one without the hook. The hook comes last in order to see and change the complete
        // set of fields.
        if (auto* hook = dynamic_cast<IBeforeCreateOrder*>(channel)) {
            hook->BeforeCreateOrder(params);
        }
    } catch (const std::exception& error) {
        // No order request goes out; the purchase answers as a failed creation.
        answer(false, error.what(), std::nullopt);
        co_return;
    }
    Post("/clientorder/create", std::move(params), answer);
}

// Empty input gives an empty text. Otherwise {"iap_data":"A","signature":"B"} becomes
// "iap_data=A&signature=B", with both names there in this fixed order.
std::string SDKPayV3::CreateIapInfo(const std::string& JsonParam) {
    if (JsonParam.empty()) {
        return {};
    }
    const Base::Value json = PlainJSON::Deserialize(JsonParam);
    return "iap_data=" + PlainJSON::SafeGetString(json, "iap_data") +
           "&signature=" + PlainJSON::SafeGetString(json, "signature");
}

// Only asks the service. The local list is not touched, so a caller that wants the order closed
// there has to mark it in the callback, as HandleCancelOrder does.
void SDKPayV3::CancelOrder(const std::string& OrderID, SDKPayV3CallBack CallBack, const std::string& Reason) {
    Post("/cancel/clientorder", {{"order_id", OrderID}, {"reason", Reason}}, std::move(CallBack));
}

// On success the order is marked finished before the callback runs, so the callback already sees
// the new state. A refused cancel leaves the flag as it was, and an open order is then tried again
// by the next purchase's check.
void SDKPayV3::HandleCancelOrder(const std::string& orderID, const std::string& reason,
                                 SDKPayV3Proxy::CancelOrderCallBack callBack) {
    CancelOrder(
        orderID,
        [orderID, callBack = std::move(callBack)](bool success, const std::string&, const std::optional<std::string>&) {
            if (success) {
                DeleteOrder(orderID);
            }
            if (callBack) {
                callBack(success);
            }
        },
        reason);
}

void SDKPayV3::QueryNotVerifyOrder(const std::string& ClientID, const std::string& AccountID,
                                   const std::string& ServerID, const std::string& Provider,
                                   SDKPayV3CallBack CallBack) {
    Base::ValueMap params{
        {"client_id", ClientID}, {"account_id", AccountID}, {"server_id", ServerID}, {"provider", Provider}};
    // A channel with this hook can add to or change the query before it goes out; without a
    // channel or hook the four fields are sent as they are.
    if (auto* hook = dynamic_cast<IBeforeQueryNotVerifyOrder*>(SDKPayV3Proxy::P(Provider))) {
        hook->BeforeQueryNotVerifyOrder(params);
    }
    Get("/unpaid/clientorder", std::move(params), std::move(CallBack));
}

// The result is either an order with its payment fields, or an Error with no payment fields.
// Callers must ask Created() before they use the id.
SDKPayV3::CreatedOrder SDKPayV3::ReadCreatedOrder(std::string_view reply) {
    const Base::Value answer = PlainJSON::Deserialize(reply);
    std::optional<std::string> id = PlainJSON::GetTextOrWhole(answer, "order_id");
    if (!id) {
        // Its text form ("list", "True") is no order of the service's: a purchase under it would never be granted.
        return {.Error = "The order id is not a text."};
    }
    CreatedOrder order{.OrderId = std::move(*id)};
    if (!order.Created()) {
        order.Error = PlainJSON::SafeGetString(answer, "error_msg");
        // The service's wording is the only sign of older unpaid orders here. If this phrase no
        // longer occurs in the message, HandleBuyItem does not start their cancels.
        order.HasUnpaid = Base::Contains(order.Error, "already has unpaid");
        return order;
    }
    order.PaymentURL = PlainJSON::SafeGetString(answer, "payment_url");
    order.PrepayInfo = PlainJSON::SafeGetString(answer, "prepay_info");
    order.OrderUUID = PlainJSON::SafeGetString(answer, "order_uuid");
    return order;
}

// Entries that are no map or lack the id are skipped without spoiling the rest:
// {"order_list":[{"order_id":"7"},"x",{}]} gives just "7". A reply of another shape gives an empty
// list, so the caller's loop does nothing.
std::vector<std::string> SDKPayV3::ReadUnpaidOrders(std::string_view reply) {
    const Base::Value answer = PlainJSON::Deserialize(reply);
    const Base::Value* orders = answer.IsMap() ? answer.AsMap().Find("order_list") : nullptr;
    std::vector<std::string> ids;
    if (orders && orders->IsList()) {
        for (const Base::Value& order : orders->AsList()) {
            const std::optional<std::string> id = PlainJSON::GetTextOrWhole(order, "order_id");
            // The key itself is tested as well, because a text from GetTextOrWhole alone does not
            // prove that the entry has an order_id.
            if (order.IsMap() && order.AsMap().Contains("order_id") && id) {
                ids.push_back(*id);
            }
        }
    }
    return ids;
}

} // namespace NYX
