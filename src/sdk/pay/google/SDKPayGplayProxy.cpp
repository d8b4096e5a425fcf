// The Play store channel's connection, product queries and purchase launches.
#include "sdk/pay/google/SDKPayGplayProxy.h"

#include "base/Exception.h"
#include "base/codec/Encoding.h"
#include "base/text/Format.h"
#include "base/text/Strings.h"
#include "platform/engine/Log.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/RateGuard.h"
#include "sdk/core/SDKContext.h"
#include "sdk/core/collector/UploadLogUtil.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/native/CurrentActivity.h"
#include "sdk/core/native/PlayServices.h"
#include "sdk/core/pay/NyxProductList.h"
#include "sdk/core/runtime/NyxThreadMgr.h"
#include "sdk/core/util/RegisterOnce.h"
#include "sdk/pay/google/GooglePay.h"
#include "sdk/pay/google/SDKPayGplayListeners.h"

namespace NYX {
namespace {

using Code = SDKPayV3ErrorCode;
using Event = SDKEventBus::V3EventType;

// The window for every IsApiInvokedTooQuick check in this file. Each check passes its own key, so
// the product query, the purchase, the failed setup and the disconnection are named separately.
constexpr int64_t ThrottleMs = 300;
constexpr const char* NotSupported = "product details are not supported by Play Store on the current device";

// Looks the registered channel up again on each call. Work queued to the main thread uses this
// instead of capturing `this`, so a channel that has gone by then is skipped rather than called.
SDKPayGplayProxy* Inst() {
    return RegisteredInstance<SDKPayV3Proxy, SDKPayGplayProxy>();
}

std::string Describe(const std::exception& error) {
    return Base::Describe(error);
}

} // namespace

// Carries failures only, as the product list it passes on is always nullopt. A parked request that
// can be served goes through ProductList again with its own callback instead.
void SDKPayGplayProxy::ProductListRequest::NotifyProductListFinish(SDKPayV3ErrorCode code,
                                                                   const std::string& message) const {
    if (ProductListCallBack) {
        ProductListCallBack(code, message, std::nullopt);
    }
}

SDKPayGplayProxy::SDKPayGplayProxy()
    : SDKPayV3Proxy(Provider::GOOGLE_PAY), m_Listeners(std::make_unique<Listeners>()) {}

// Defined here and not in the header because m_Listeners is a unique_ptr to a class that the
// header only declares, and deleting it needs the full type. The event handlers hold a raw `this`,
// so they must be unregistered before the object goes.
SDKPayGplayProxy::~SDKPayGplayProxy() {
    SDKContext::Instance().UnregisterEvent(this);
}

void SDKPayGplayProxy::BootstrapInit() {
    RegisterOnce<SDKPayV3Proxy, SDKPayGplayProxy>();
}

SDKPayGplayProxy* SDKPayGplayProxy::Listeners::Channel() {
    return Inst();
}

// The code decides first, and the message is the fallback, so a disconnection is recognised under
// any other code, even OK. Case and outer spaces are ignored, and the configured text may stand
// anywhere inside the message. A blank message never matches.
bool SDKPayGplayProxy::IsServiceDisconnected(int32_t code, const std::string& message) {
    if (code == BillingResponseCode::SERVICE_DISCONNECTED) {
        return true;
    }
    const std::string said = Base::ToLower(Base::Trim(message));
    return !said.empty() && Base::Contains(said, Base::ToLower(Base::Trim(GlobalUtil::sGoogleServiceDisconnected)));
}

Java::Object SDKPayGplayProxy::EngineActivity() {
    return _engine_activity.Get(&CommonUtil::GetAndroidCurrentActivity, [](const std::string&) {});
}

// Built on first use. If the constructor throws, the field stays null and the next call tries
// again, so callers must be ready for a null result.
std::shared_ptr<GooglePay> SDKPayGplayProxy::GetGooglePay() {
    if (!_googlePay) {
        try {
            _googlePay = std::make_shared<GooglePay>();
        } catch (const std::exception& error) {
            NYX_LOG("NYX=>GPay GooglePay wrapper missing:" + Describe(error));
        }
    }
    return _googlePay;
}

// Prepares the wrapper but does not connect to the billing service; startSetup does that when the
// first request needs it. The callback runs before this method returns, with the same text for
// both outcomes, so only the code tells whether the wrapper was ready.
void SDKPayGplayProxy::Init(InitCallBack callBack, const Base::Value& /*extension*/) {
    NYX_LOG("NYX=>GPay init start.");
    const std::shared_ptr<GooglePay> pay = GetGooglePay();
    const bool ready = pay && pay->Initial(m_Listeners->PurchasesUpdated(), EngineActivity());
    if (callBack) {
        callBack(ready ? Code::IAS_SUCCESS : Code::IAS_ERROR_UNKNOWN_ERROR, "Gplay pay init invoked", Base::Value(""));
    }
    SDKContext& hub = SDKContext::Instance();
    // The last argument is the key under which the destructor removes both handlers.
    hub.RegisterEvent(
        Event::OnApplicationEnterBackground, [this](const Base::ValueList& args) { OnBackgroundChanged(args); }, this);
    hub.RegisterEvent(
        Event::OnApplicationEnterForeground, [this](const Base::ValueList& args) { OnForegroundChanged(args); }, this);
    NYX_LOG("NYX<=GPay init finish.");
}

// Does nothing when no callback is kept, so failure paths may call it without checking first
// whether an id query is waiting.
void SDKPayGplayProxy::AnswerProductList(SDKPayV3ErrorCode code, const std::string& message, const std::string& data) {
    // Each query is answered once; a later setup result must not call an answered one again.
    if (GetProductListCallBack callback = _getProductListCallback.Take()) {
        callback(code, message, Base::Value(data));
    }
}

void SDKPayGplayProxy::AnswerBuy(SDKPayV3ErrorCode code, const std::string& message, const Base::Value& data) {
    if (BuyItemCallBack callback = _buyItemCallback.Take()) {
        callback(code, message, data);
    }
}

// Entry for a new request, whose setup flag the caller has already raised. It clears both retry
// flags, so this setup serves the request through its setup flag and not as a replay. A
// reconnection that must keep a replay alive calls StartServiceConnection directly.
void SDKPayGplayProxy::startSetup() {
    NYX_LOG("NYX=>GPay startSetup");
    if (!GetGooglePay()) {
        Engine::Log::Warning("startSetup error! mBillingClient = null");
        // Without the wrapper no setup result will ever come: what waits for it is failed now.
        const std::string text = "startSetup error! mBillingClient = null";
        FailWaiting(Code::IAS_ERROR_UNKNOWN_ERROR, text, text, text, text);
        return;
    }
    GlobalUtil::sIsGetProductListDisconnectRetry = false;
    GlobalUtil::sIsBuyItemDisconnectRetry = false;
    StartServiceConnection();
    NYX_LOG("NYX<=GPay startSetup");
}

// Only begins the connection; the outcome arrives later in OnBillingSetupFinished. If the Java
// call throws, no such outcome can be expected, so everything waiting is failed here, replays
// included.
void SDKPayGplayProxy::StartServiceConnection() {
    NYX_LOG("NYX=>GPay StartServiceConnection");
    if (!_googlePay) {
        return;
    }
    try {
        _googlePay->StartConnection(m_Listeners->BillingClientState());
    } catch (const std::exception& error) {
        NYX_LOG("NYX<=GPay startSetup ex:" + Describe(error));
        const std::string text = "NYX<=GPay startSetup ex:" + Describe(error);
        FailWaiting(Code::IAS_ERROR_UNKNOWN_ERROR, text, text, text, text);
    }
}

// The ready flag drops only after the Java call has returned, so an exception leaves it as it was.
void SDKPayGplayProxy::EndConnection() {
    if (!_billingClientReady) {
        return;
    }
    try {
        if (_googlePay) {
            _googlePay->EndConnection();
        }
        _billingClientReady = false;
    } catch (const std::exception& error) {
        NYX_LOG("NYX<=GPay EndConnection e:" + Describe(error));
    }
}

// An exception counts as "not supported", so OnBillingSetupFinished then fails the waiting
// requests with GPLAY_STORE_NOT_SUPPORT instead of querying.
bool SDKPayGplayProxy::IsProductListFeatureSupported() {
    try {
        return _googlePay && _googlePay->IsProductListFeatureSupported();
    } catch (const std::exception&) {
        return false;
    }
}

// Every flag is read and cleared in one step, so a second failure finds nothing waiting. One setup
// flag covers both kinds of product query, which is why its branch answers the id query as well as
// the parked server-list query.
void SDKPayGplayProxy::FailWaiting(SDKPayV3ErrorCode code, const std::string& productText, const std::string& buyText,
                                   const std::string& retryProductText, const std::string& retryBuyText) {
    if (std::exchange(isGetProductListSetup, false)) {
        AnswerProductList(code, productText, "");
        // The request is moved out of the field before its callback runs, so a callback that parks
        // a new request does not have it wiped by this step.
        if (auto request = std::exchange(_productListRequest, std::nullopt)) {
            request->NotifyProductListFinish(code, productText);
        }
        _productListCache.reset();
    }
    if (std::exchange(GlobalUtil::sIsGetProductListDisconnectRetry, false)) {
        AnswerProductList(code, retryProductText, "");
        _productListCache.reset();
    }
    // Both flags are taken before the test, because joining the two exchanges with || would skip
    // the second and leave the retry flag raised. With both raised the purchase is still answered
    // once, with buyText.
    const bool buyWaiting = std::exchange(isBuyItemSetup, false);
    const bool buyRetryWaiting = std::exchange(GlobalUtil::sIsBuyItemDisconnectRetry, false);
    if (buyWaiting || buyRetryWaiting) {
        AnswerBuy(code, buyWaiting ? buyText : retryBuyText, Base::Value(""));
        _buyItemInfoCache.reset();
    }
}

// Result of each connection attempt, first or repeated. A failure goes to the requests that wait;
// with none waiting, as after a reconnection in the background, it is uploaded to the log
// collector instead, subject to the throttle.
void SDKPayGplayProxy::OnBillingSetupFinished(int32_t code, const std::string& debug) {
    if (code != BillingResponseCode::OK) {
        NYX_LOG("NYX=>GPay onBillingSetupFinished failed, Google responseCode:{0}, debugMessage:{1}", code, debug);
        const bool waiting = isGetProductListSetup || isBuyItemSetup || GlobalUtil::sIsGetProductListDisconnectRetry ||
                             GlobalUtil::sIsBuyItemDisconnectRetry;
        if (waiting) {
            // Builds the message for one kind of request. Code 3 with debug text "x" gives "Get
            // Google product list has setup error, Google responseCode:3, debugMessage:x".
            const auto text = [&](const char* what) {
                return Base::Format("{0} has setup error, Google responseCode:{1}, debugMessage:{2}", what, code,
                                    debug);
            };
            FailWaiting(Code::IAS_ERROR_GOOGLE_SDK_ERROR, text("Get Google product list"), text("Do Google purchase"),
                        text("Retry Google product list"), text("Retry Google purchase"));
        } else if (!CommonUtil::IsApiInvokedTooQuick("GP_onBillingSetupFinished_Failed", ThrottleMs)) {
            UploadLogUtil::Instance().UploadCallback(
                "channel_pay_init", "IAS_ERROR_GOOGLE_SDK_ERROR",
                Base::Format("onBillingSetupFinished failed, Google responseCode:{0}, debugMessage:{1}", code, debug),
                Provider::GOOGLE_PAY);
        }
        return;
    }
    // Must be set before the waiting requests are served: ProductList checks it, and would
    // otherwise park the request again and start another setup.
    _billingClientReady = true;
    NYX_LOG("NYX=>GPay onBillingSetupFinished success");
    if (!IsProductListFeatureSupported()) {
        NYX_LOG(NotSupported);
        FailWaiting(Code::GPLAY_STORE_NOT_SUPPORT, NotSupported, NotSupported, NotSupported, NotSupported);
        return;
    }
    // Runs on every successful setup where product details are supported, reconnections included,
    // and before any waiting purchase is launched.
    QueryPurchaseAsync();
    InitHeartBeat();
    // Every request that waited is served, the product queries first, since a purchase needs the store's details.
    if (std::exchange(isGetProductListSetup, false)) {
        if (_productListCache) {
            NYX_LOG("To query gp play product list after isGetProductListSetup.");
            NativeGetProductList(*_productListCache, false);
        }
        // Moving the request out first is required. ProductList begins by resetting
        // _productListRequest and takes the product list and extension by reference, so passing
        // the field's own members would leave it reading destroyed objects.
        if (auto request = std::exchange(_productListRequest, std::nullopt)) {
            ProductList(request->NyxProductList, request->ProductListCallBack, request->Extension);
        }
    }
    if (std::exchange(isBuyItemSetup, false)) {
        if (_buyItemInfoCache && !Base::IsBlank(_orderIdCache)) {
            NativeBuyItem(_buyItemInfoCache, _orderIdCache, false);
        }
    }
    // The replay of an id query that met a disconnection. _productListCache is kept after a query
    // is sent so that its ids are still here. Passing true marks the answer as a replay, which
    // limits each query to one reconnection.
    if (GlobalUtil::sIsGetProductListDisconnectRetry && _productListCache) {
        GlobalUtil::sIsGetProductListDisconnectRetry = false;
        NYX_LOG("To query gp play product list after isGetProductListDisconnectRetry.");
        NativeGetProductList(*_productListCache, true);
    }
    // The purchase replay needs both the item and a non-blank order id. Passing true lets it by
    // the throttle in NativeBuyItem.
    if (GlobalUtil::sIsBuyItemDisconnectRetry && _buyItemInfoCache && !Base::IsBlank(_orderIdCache)) {
        GlobalUtil::sIsBuyItemDisconnectRetry = false;
        NativeBuyItem(_buyItemInfoCache, _orderIdCache, true);
    }
}

// Reconnects until the shared count reaches twice the configured maximum: with a maximum of 3,
// attempts start at counts 0 to 5 and a count of 6 stops them. A disconnection dropped by the
// throttle does not raise the count.
void SDKPayGplayProxy::OnBillingServiceDisconnected() {
    NYX_LOG("NYX=>GPay BillingServiceDisconnected");
    if (GlobalUtil::sInitGoogleServiceConnectRetryCount >= 2 * GlobalUtil::GOOGLE_SERVICE_CONNECT_RETRY_MAX ||
        CommonUtil::IsApiInvokedTooQuick("GP_onBillingServiceDisconnected", ThrottleMs)) {
        return;
    }
    // Closing the old connection also clears the ready flag, so requests made before the new setup
    // finishes are parked. StartServiceConnection then keeps the retry flags, which startSetup
    // would clear.
    EndConnection();
    ++GlobalUtil::sInitGoogleServiceConnectRetryCount;
    StartServiceConnection();
}

void SDKPayGplayProxy::ProductList(const std::vector<std::string>& products, GetProductListCallBack callBack,
                                   const Base::Value& /*extension*/) {
    NYX_LOG("NYX=>GPay ProductList");
    _getProductListCallback.Keep(std::move(callBack));
    // A server-list query that waits for the setup stays parked: it is served, or failed, with this one.
    _productListCache = products;
    if (_billingClientReady) {
        isGetProductListSetup = false;
        NativeGetProductList(products, false);
    } else {
        // Raise the flag before calling startSetup, which can fail at once and call FailWaiting;
        // that answers only requests whose flag is set. The server-list query and Buy follow the
        // same order.
        isGetProductListSetup = true;
        startSetup();
    }
    NYX_LOG("NYX<=GPay ProductList");
}

void SDKPayGplayProxy::NativeGetProductList(const std::vector<std::string>& ids, bool isSdkInternalInvoke) {
    NYX_LOG("NYX=>GPay NativeGetProductList.");
    // The throttle stops a player's repeated taps; the channel's own replay follows the first query closely and
    // would otherwise be dropped unanswered.
    if (!isSdkInternalInvoke && CommonUtil::IsApiInvokedTooQuick("GP_NativeGetProductList", ThrottleMs)) {
        return;
    }
    try {
        if (!_googlePay) {
            // Thrown to the catch below, so a missing wrapper is answered in the same way as an
            // error from Java.
            throw Base::NullReferenceException("The Play billing wrapper is missing.");
        }
        // Each query gets its own listener, which carries the replay mark back to
        // OnProductDetailsResponse.
        if (!_googlePay->QueryProductDetailsAsync(ids, GooglePay::ProductTypeInApp,
                                                  m_Listeners->ProductDetails(isSdkInternalInvoke))) {
            // A query that was never made never answers.
            NyxThreadMgr::RunInMainThread([] {
                if (SDKPayGplayProxy* self = Inst()) {
                    self->AnswerProductList(Code::IAS_ERROR_UNKNOWN_ERROR,
                                            "Get Google product list error : the query was refused", "");
                }
            });
        }
    } catch (const std::exception& error) {
        NYX_LOG("NYX<=GPay NativeGetProductList ex:" + Describe(error));
        // The text is copied into the task because the exception object ends with this catch
        // block.
        NyxThreadMgr::RunInMainThread([text = Describe(error)] {
            if (SDKPayGplayProxy* self = Inst()) {
                self->AnswerProductList(Code::IAS_ERROR_UNKNOWN_ERROR, "Get Google product list error : " + text, "");
            }
        });
    }
}

// The order of the checks matters. A read error comes first, as the other fields may then be
// incomplete. The disconnection test comes before the codes are compared, since it can also be
// recognised from the debug text alone.
void SDKPayGplayProxy::OnProductDetailsResponse(const ProductDetailsAnswer& answer) {
    const int32_t code = answer.Code;
    const std::string& debug = answer.Debug;
    NYX_LOG("NYX=>GPay onProductDetailsResponse, Google responseCode:{0}, debugMessage:{1}", code, debug);
    if (answer.Error) {
        NYX_LOG("NYX=>GPay onProductDetailsResponse ex:" + *answer.Error);
        AnswerProductList(Code::IAS_ERROR_UNKNOWN_ERROR, "onProductDetailsResponse error : " + *answer.Error, "");
        return;
    }
    if (IsServiceDisconnected(code, debug)) {
        _billingClientReady = false;
        if (answer.IsReplay) {
            GlobalUtil::sIsGetProductListDisconnectRetry = false;
            AnswerProductList(
                Code::IAS_ERROR_GOOGLE_SDK_ERROR,
                Base::Format("Retry Google product list still failed, Google responseCode:{0}, debugMessage:{1}", code,
                             debug),
                "");
        } else {
            // A first disconnection is not answered: the callback stays kept for the replay. For
            // example, the query gets code -1, the service reconnects and the replay is sent; if
            // that gets -1 too, IsReplay is true and the caller receives the error.
            GlobalUtil::sIsGetProductListDisconnectRetry = true;
            StartServiceConnection();
        }
        return;
    }
    if (code == BillingResponseCode::USER_CANCELED) {
        AnswerProductList(
            Code::IAS_ERROR_PAYMENT_IS_CANCEL,
            Base::Format("Get Google product list cancel, Google responseCode:{0}, debugMessage:{1}", code, debug), "");
        return;
    }
    if (code != BillingResponseCode::OK) {
        AnswerProductList(
            Code::IAS_ERROR_GOOGLE_SDK_ERROR,
            Base::Format("Get Google product list error, Google responseCode:{0}, debugMessage:{1}", code, debug), "");
        return;
    }
    NYX_LOG("NYX=>GPay onSkuDetailsResponse success size:{0}", answer.Products.size());
    Base::ValueList products;
    // For example, "gem_10" offered at "$0.99" in "USD" yields product_id gem_10, formatted_price
    // and discount_price both $0.99, and price_country USD, which holds the currency. A product
    // without an offer yields its product_id alone.
    for (const ProductDetailsAnswer::Product& product : answer.Products) {
        Base::ValueMap map;
        map.Set("product_id", product.ProductId);
        if (product.HasOffer) {
            map.Set("formatted_price", product.FormattedPrice);
            map.Set("price_country", product.Currency);
            map.Set("discount_price", product.FormattedPrice);
        }
        NYX_LOG("NYX=>GPay onProductDetailsResponse success product_id:" + product.ProductId +
                ",formatted_price:" + product.FormattedPrice + " ,introductoryPrice:" + product.FormattedPrice);
        products.emplace_back(std::move(map));
    }
    GlobalUtil::sIsGetProductListDisconnectRetry = false;
    // The Java list itself is kept because NativeBuyItem has to hand one of its objects to the
    // billing flow. It is replaced whole, so only products of the latest successful query can be
    // bought.
    mProductDetailsList = answer.List;
    NYX_LOG("NYX=>GPay onProductDetailsResponse success...invoke callback");
    _billingClientReady = true;
    AnswerProductList(Code::IAS_SUCCESS, "Get Google product list success",
                      PlainJSON::Serialize(Base::Value(std::move(products))));
}

void SDKPayGplayProxy::ProductList(const std::shared_ptr<NyxProductList>& nyxProductList,
                                   OnSkuDetailsQueryResponse callBack, const Base::Value& extension) {
    NYX_LOG("NYX=>GPay get product list start.");
    // At most one server-list request is parked, and a new query takes the place of the former.
    _productListRequest.reset();
    if (_billingClientReady) {
        isGetProductListSetup = false;
        // Shared between the query and its callback. On success its Java list becomes the one that
        // NativeBuyItem searches; on failure the former list stays in use. The caller's callback
        // runs even if the channel has gone by then.
        auto collector = std::make_shared<AndroidArrayList>();
        GoogleBillingClient::QuerySkuDetailsAsync(
            nyxProductList,
            [collector, callBack = std::move(callBack)](Code code, const std::string& message,
                                                        const std::optional<ProductRecords>& list) {
                if (SDKPayGplayProxy* self = Inst()) {
                    if (code == Code::IAS_SUCCESS) {
                        self->mProductDetailsList = collector->GetNativeAndroidJavaObject();
                    }
                    self->_globalProductList = list;
                }
                if (callBack) {
                    callBack(code, message, list);
                }
            },
            GetGooglePay(), collector);
    } else {
        _productListRequest = ProductListRequest{nyxProductList, extension, std::move(callBack)};
        NYX_LOG("NYX=>GPay to start setup  for get productList.");
        isGetProductListSetup = true;
        startSetup();
    }
    NYX_LOG("NYX=>GPay get productList finish.");
}

// The null check and the Play services check answer the given callback directly and return before
// anything is stored, so a purchase already under way keeps its item, order id and callback.
void SDKPayGplayProxy::Buy(BuyItemInfoPtr info, const std::string& orderID, BuyItemCallBack callBack,
                           const Base::Value& /*extension*/) {
    if (!info) {
        if (callBack) {
            callBack(Code::IAS_ERROR_MISSING_PARAMETER, "Buy item info null.", Base::Value(""));
        }
        return;
    }
    NYX_LOG("NYX=>GPay Buy Info:" + info->ToString());
    if (!CommonUtil::isGooglePlayServicesAvailable(EngineActivity())) {
        NyxThreadMgr::RunInMainThread([callBack = std::move(callBack)] {
            if (callBack) {
                callBack(Code::IAS_ERROR_GOOGLE_SDK_ERROR, GlobalUtil::sGoogleServiceNotAvailable, Base::Value(""));
            }
        });
        return;
    }
    // Stored before the ready check, because a purchase that waits for setup, or is replayed
    // later, is launched from these fields.
    _buyItemInfoCache = info;
    _orderIdCache = orderID;
    _buyItemCallback.Keep(std::move(callBack));
    if (_billingClientReady) {
        NYX_LOG("NYX=>GPay Buy...NativeBuyItem");
        isBuyItemSetup = false;
        // The waiting route makes the same query in OnBillingSetupFinished, so both routes ask for
        // owned purchases before the launch.
        QueryPurchaseAsync();
        NativeBuyItem(info, orderID, false);
    } else {
        NYX_LOG("NYX=>GPay Buy...startSetup");
        isBuyItemSetup = true;
        startSetup();
    }
    NYX_LOG("NYX<=GPay Buy");
}

// Finds the item in the details list of the last product query and opens the store's dialog for
// it. A successful launch answers nothing here: the callback stays kept, and the outcome comes
// through the purchases listener.
void SDKPayGplayProxy::NativeBuyItem(const BuyItemInfoPtr& Info, const std::string& orderID, bool isSdkInternalInvoke) {
    NYX_LOG("NYX=>GPay NativeBuyItem ,orderID:" + orderID);
    if (!isSdkInternalInvoke && CommonUtil::IsApiInvokedTooQuick("GP_NativeBuyItem", ThrottleMs)) {
        return;
    }
    try {
        // Null until a product query has succeeded, so a purchase needs an earlier query.
        if (!mProductDetailsList) {
            AnswerBuy(Code::IAS_ERROR_GOOGLE_SDK_ERROR,
                      "Google NativeBuyItem error! Google sku details list is empty! ", Base::Value(""));
            return;
        }
        isSdkInternalInvokeBuyItem = isSdkInternalInvoke;
        const auto size = mProductDetailsList.Call<int32_t>("size");
        NYX_LOG("NYX=>GPay NativeBuyItem sku details list size:{0},Info.CPProduct:{1},Info.ProductID:{2},"
                "Info.Provider:{3},Info.CharacterID:{4}",
                size, Info->CPProduct, Info->ProductID, Info->Provider, Info->CharacterID);
        Java::Object buyItem;
        // The loop runs to the end, so the last entry wins if an id occurs twice. A null entry
        // reads as an empty id and is skipped. The match is on CPProduct, not on ProductID.
        for (int32_t i = 0; i < size; ++i) {
            const auto details = mProductDetailsList.Call<Java::Object>("get", i);
            const auto productId = details ? details.Call<std::string>("getProductId") : std::string();
            NYX_LOG("NYX=>GPay NativeBuyItem product_id\xEF\xBC\x9A" + productId +
                    ",Info.CPProduct:" + Info->CPProduct);
            if (details && productId == Info->CPProduct) {
                buyItem = details;
                NYX_LOG("NYX=>GPay NativeBuyItem...if set buyItem");
            }
        }
        if (!buyItem) {
            NYX_LOG("NYX=>GPay NativeBuyItem...buyItem is null, return");
            AnswerBuy(Code::IAS_ERROR_GOOGLE_SDK_ERROR,
                      "Google NativeBuyItem error! Product " + Info->CPProduct + " not exist! ", Base::Value(""));
            return;
        }
        // Account 1001, character 7 and server 3 give "1001|7|3". An empty part keeps its
        // separator, so the positions stay fixed.
        const std::string accountId = Info->AccountID + "|" + Info->CharacterID + "|" + Info->ServerID;
        // Clears the former purchase's record before the launch and writes the new one only after
        // it, so a refused launch leaves no order behind.
        WritePendingOrder("");
        if (!_googlePay || !_googlePay->LaunchBillingFlow(buyItem, accountId, orderID, EngineActivity())) {
            // A dialog that never opened never reports.
            AnswerBuy(Code::IAS_ERROR_UNKNOWN_ERROR, "NativeBuyItem error! -> the billing flow was not launched",
                      Base::Value(""));
            return;
        }
        WritePendingOrder(PendingOrderRecord(Info->CPProduct, orderID));
        NYX_LOG("NYX=<GPay NativeBuyItem");
    } catch (const std::exception& error) {
        NYX_LOG("NYX=<GPay NativeBuyItem ex:" + Describe(error));
        NyxThreadMgr::RunInMainThread([text = Describe(error)] {
            if (SDKPayGplayProxy* self = Inst()) {
                self->AnswerBuy(Code::IAS_ERROR_UNKNOWN_ERROR, "NativeBuyItem error! -> " + text, Base::Value(""));
            }
        });
    }
}

// The product is the key and the order the value: product gem_10 with order A1 gives
// {"gem_10":"A1"}.
std::string SDKPayGplayProxy::PendingOrderRecord(const std::string& product, const std::string& orderId) {
    return PlainJSON::Serialize(Base::Value(Base::ValueMap{{product, orderId}}));
}

// Android names this preferences file after the activity's class, so reading and writing must go
// through the same kind of activity. Mode 0 is private to the app, and a key that was never
// written reads as an empty string.
std::string SDKPayGplayProxy::ReadPendingOrder() {
    const Java::Object preferences = EngineActivity().Call<Java::Object>("getPreferences", 0);
    return preferences.Call<std::string>("getString", std::string(NYX_PAY_ORDER), std::string());
}

void SDKPayGplayProxy::WritePendingOrder(const std::string& value) {
    const Java::Object editor = EngineActivity().Call<Java::Object>("getPreferences", 0).Call<Java::Object>("edit");
    editor.Call<Java::Object>("putString", std::string(NYX_PAY_ORDER), value);
    // commit() saves before it returns, unlike apply(), so the record is on disk even if the
    // process ends while the store's dialog is in front.
    editor.Call<bool>("commit");
}

// All values come from JsonParam; the item is not used. Order A1, account 7, server 3 and product
// gem_10 start the text as
// "client_order_id=A1&for_user=7&server_id=3&product_id=gem_10&env=&iap_data=", then the purchase
// data and signature follow, and the whole is encoded.
std::string SDKPayGplayProxy::CreatePayload(const BuyItemInfo& /*Info*/, const std::string& JsonParam) {
    if (Base::IsBlank(JsonParam)) {
        return {};
    }
    const Base::Value record = PlainJSON::Deserialize(JsonParam);
    const auto text = [&](const char* key) { return PlainJSON::SafeGetString(record, key); };
    const std::string payload = "client_order_id=" + PlainJSON::GetId(record, "order_id") +
                                "&for_user=" + text("account_id") + "&server_id=" + text("server_id") +
                                "&product_id=" + text("product_id") + "&env=&iap_data=" + text("iap_data") +
                                "&signature=" + text("signature");
    return Base::ToBase64(Base::AsBytes(payload));
}

// Returning to the foreground normally queries the owned purchases. The query is skipped when the
// flag shows that a purchase update has already come since the app went to the background, as when
// the store's dialog closes with a result.
void SDKPayGplayProxy::OnForegroundChanged(const Base::ValueList& /*args*/) {
    if (!_billingClientReady) {
        return;
    }
    NYX_LOG("To query google play while entry foreground.");
    if (!_isEnterForegroundOnPurchaseUpdated) {
        QueryPurchaseAsync();
    } else {
        NYX_LOG("No query google play while entry foreground.");
    }
}

// Clears the flag at the start of each stay in the background, so an update from an earlier stay
// cannot suppress the next foreground query.
void SDKPayGplayProxy::OnBackgroundChanged(const Base::ValueList& /*args*/) {
    NYX_LOG("Reset _isEnterForegroundOnPurchaseUpdated while entry background.");
    _isEnterForegroundOnPurchaseUpdated = false;
}

} // namespace NYX
