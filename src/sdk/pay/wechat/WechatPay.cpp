#include "sdk/pay/wechat/WechatPay.h"

#include "base/Exception.h"
#include "base/codec/Encoding.h"
#include "base/text/Format.h"
#include "base/text/Strings.h"
#include "platform/java/Proxy.h"
#include "sdk/core/AnswerOnce.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/SDKSettings.h"
#include "sdk/core/UnixTime.h"
#include "sdk/core/collector/UploadLogUtil.h"
#include "sdk/core/json/JsonConversions.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/native/CurrentActivity.h"
#include "sdk/core/runtime/RunState.h"
#include "sdk/core/runtime/TimerManager.h"
#include "sdk/core/util/RegisterOnce.h"

namespace NYX {
namespace {

using Code = SDKPayV3ErrorCode;

constexpr int H5Finished = 2000;
constexpr const char* BuyResultAction = "nyx_buy_result";

/// Both adapters' answer to a product query: the ids asked for, in order, with no prices.
std::string UnpricedList(const std::vector<std::string>& products, const char* logLine) {
    Base::ValueList entries;
    for (const std::string& id : products) {
        entries.push_back(Base::ValueMap{{"product_id", id}, {"formatted_price", ""}, {"price_country", ""}});
        NYX_LOG("{0}{1}", logLine, id);
    }
    return PlainJSON::Serialize(entries);
}

/// "mch_id" and "order_id" of the order text, as Base64 pairs; empty for no text.
std::string MerchantPayload(const std::string& jsonParam) {
    if (jsonParam.empty()) {
        return {};
    }
    const Base::Value order = PlainJSON::Deserialize(jsonParam);
    const std::string pairs =
        "mch_id=" + PlainJSON::SafeGetString(order, "mch_id") + "&order_id=" + PlainJSON::GetId(order, "order_id");
    return Base::ToBase64(Base::AsBytes(pairs));
}

double SecondsSince(int64_t startMs) {
    return static_cast<double>(CommonUtil::CurrentTimeMillis() - startMs) / 1000.0;
}

/// The trade state of a status reply; blank when it names none.
std::string TradeState(const std::string& statusData) {
    const Base::Value reply = PlainJSON::Deserialize(statusData);
    if (!statusData.empty() && reply.IsNull()) {
        NYX_LOG("Exception parse fetch wechat order status.e=the reply is no JSON");
    }
    // Only a text is a state: one of another kind is a reply not understood, asked again as a garbled one is.
    const Base::Value* member = reply.IsMap() ? reply.AsMap().Find("trade_state") : nullptr;
    return member && member->IsText() ? member->AsText() : std::string();
}

/// What the page's purchase hands back to the manager and the game: (code, message, data) of the finished payment.
using Relay = std::function<void(Code code, const std::string& message, const std::string& data)>;

/// The status poll of one web payment. Only the latest poll owns the shared timer. An older one whose answer comes
/// late still ends on a final trade state, since a paid order must reach verification; without one it ends quietly
/// rather than waking the newer poll's timer.
struct Poll : std::enable_shared_from_this<Poll> {
    Relay Answer;
    std::string OrderId;
    std::string WrapperMessage;
    int FinishCode = H5Finished;
    int RetryCount = 0;
    int64_t RequestStart = 0;
    /// Whether the poll ended on a trade state. One that ran out of tries without a state (failed requests, as after
    /// a logout, which takes the token that every status request needs) knows nothing of the payment.
    bool StateKnown = false;

    static std::shared_ptr<Poll>& Current() {
        static RunState<std::shared_ptr<Poll>> s_Current;
        return *s_Current;
    }

    /// The orders whose poll runs, which the kept payments' check leaves to it.
    static std::set<std::string>& Live() {
        static RunState<std::set<std::string>> s_Live;
        return *s_Live;
    }

    /// Main thread.
    void Start() {
        NYX_LOG("Start fetch wechat order status.{0}", OrderId);
        RetryCount = 0;
        Current() = shared_from_this();
        Live().insert(OrderId);
        TimerManager::Instance().RegisterTimer(WechatPayH5::TimerId, 1, [poll = weak_from_this()] {
            if (const auto self = poll.lock(); self && Current() == self) {
                self->Tick();
            }
        });
    }

    void Tick() {
        RequestStart = CommonUtil::CurrentTimeMillis();
        // Paused before the request goes: one that fails at once answers before the send returns, and its resume
        // must not be undone.
        TimerManager::Instance().PauseTimer(WechatPayH5::TimerId);
        WechatPayH5::FetchWechatOrderStatus(OrderId,
                                            [self = shared_from_this()](bool success, const std::string& message,
                                                                        const std::optional<std::string>& data) {
                                                self->OnStatus(success, message, data.value_or(""));
                                            });
    }

    void OnStatus(bool success, const std::string& message, const std::string& statusData) {
        NYX_LOG("Finish fetch wechat order status.success={0} message={1} time={2}", success, message,
                SecondsSince(RequestStart));
        const std::string state = success ? TradeState(statusData) : std::string();
        if (Base::IsBlank(state) && Current().get() != this) {
            NYX_LOG("A newer wechat web payment polls; this answer ends its poll.{0}", OrderId);
            Live().erase(OrderId);
            return;
        }
        if (Base::IsBlank(state)) {
            if (++RetryCount < WechatPayH5::MaxPolls) {
                NYX_LOG("Retry fetch wechat order status. tradeState={0} _retryCount={1} _orderId={2}", state,
                        RetryCount, OrderId);
                UploadLogUtil::Instance().UploadCallback(
                    BuyResultAction, std::to_string(FinishCode),
                    Base::Format("Retry fetch wechat order status._retryCount={0} _orderId={1} msg={2}", RetryCount,
                                 OrderId, WrapperMessage),
                    statusData);
                TimerManager::Instance().ResumeTimer(WechatPayH5::TimerId);
                return;
            }
            NYX_LOG("Retry timeout while fetch wechat order status.{0} _retryCount={1}", OrderId, RetryCount);
            Finish(Code::IAS_ERROR_UNKNOWN_ERROR,
                   "Fetch wechat order status retry timeout.count=" + std::to_string(RetryCount));
        } else if (state == "SUCCESS") {
            StateKnown = true;
            NYX_LOG("[Succeed] fetch wechat order status.{0} tradeState={1}", OrderId, state);
            Finish(Code::IAS_SUCCESS, "Succeed.count=" + std::to_string(RetryCount));
        } else if (state == "CLOSED") {
            StateKnown = true;
            NYX_LOG("Fetch wechat order closed status.{0} tradeState={1}", OrderId, state);
            Finish(Code::IAS_ERROR_PAYMENT_IS_CANCEL, "Succeed.count=" + std::to_string(RetryCount));
        } else {
            StateKnown = true;
            NYX_LOG("Not need retry fetch wechat order status while exist tradeState. tradeState={0}", state);
            Finish(Code::IAS_ERROR_UNKNOWN_ERROR, "Succeed.count=" + std::to_string(RetryCount));
        }
    }

    /// The timer stays paused; the next web payment replaces it.
    void Finish(Code code, const std::string& message) {
        if (Current().get() == this) {
            Current().reset();
        }
        Live().erase(OrderId);
        Answer(code, message, "");
    }
};

} // namespace

// The app payment.

void WechatPayWrapper::Initialize(const Java::Object& activity, const std::string& appId,
                                  const Java::Object& listener) {
    Java::Class(JavaClass).CallStatic("initialize", activity, appId, listener);
}

void WechatPayWrapper::BuyItem(const std::string& prepay, const std::string& orderId) {
    Java::Class(JavaClass).CallStatic("buyItem", prepay, orderId);
}

void WechatPay::BootstrapInit() {
    RegisterOnce<SDKPayV3Proxy, WechatPay>(Provider::WECHAT);
}

void WechatPay::Init(InitCallBack callBack, const Base::Value& /*extension*/) {
    NYX_LOG("WechatPay Init");
    m_Payments.Start();
    {
        const std::lock_guard lock(m_Mutex);
        m_InitCallBack = callBack;
    }
    const std::shared_ptr<PayConfig> config = GlobalUtil::sPayConfig;
    const std::string appId = config ? config->WechatAppId : std::string();
    if (Base::IsBlank(appId)) {
        NYX_LOG("wechat appId is empty");
        if (callBack) {
            callBack(Code::IAS_ERROR_UNKNOWN_ERROR, "wechat param error", Base::Value(""));
        }
        return;
    }
    try {
        const Java::Object activity = m_Activity.Get(&CommonUtil::GetAndroidCurrentActivity, [](const std::string&) {});
        Java::Object listener;
        {
            const std::lock_guard lock(m_Mutex);
            if (!m_Listener) {
                // The wrapper calls this channel, which answers the latest callback of each kind. It keeps the
                // listener past the run, so what it reports reaches the channel only through the link.
                auto proxy = std::make_shared<Java::Proxy>(WechatPayWrapper::ListenerInterface);
                proxy->On("onInitCallBack",
                          [this, link = m_Payments.ForListener()](int code, const std::string& message) {
                              NYX_LOG("Native Init CallBack code: {0},message: {1}", code, message);
                              link.Run([this, code, message](WalletPayments&) { OnInit(code, message); });
                          });
                proxy->On("onBuyItemCallBack", [this, link = m_Payments.ForListener()](
                                                   int code, const std::string& message, const std::string& data) {
                    NYX_LOG("Native BuyItem CallBack code: {0},message: {1}", code, message);
                    const auto deliver = [this, code, message](WalletPayments& payments, const std::string& order) {
                        OnBuyItem(payments, code, message, order);
                    };
                    if (code == 0 && !data.empty()) {
                        link.Paid(data, deliver);
                    } else {
                        link.Run([deliver, data](WalletPayments& payments) { deliver(payments, data); });
                    }
                });
                m_Listener = proxy;
            }
            listener = m_Listener;
        }
        WechatPayWrapper::Initialize(activity, appId, listener);
    } catch (const std::exception& error) {
        // A wrapper that refused the call never answers it.
        NYX_LOG("Exception init wechat pay.{0}", Base::Describe(error));
        if (callBack) {
            callBack(Code::IAS_ERROR_UNKNOWN_ERROR, "Exception init wechat pay." + Base::Describe(error),
                     Base::Value(""));
        }
    }
}

void WechatPay::OnInit(int code, const std::string& message) {
    InitCallBack callBack;
    {
        const std::lock_guard lock(m_Mutex);
        callBack = m_InitCallBack;
    }
    if (callBack) {
        callBack(static_cast<Code>(code), message, Base::Value(""));
    }
}

void WechatPay::ProductList(const std::vector<std::string>& products, GetProductListCallBack callBack,
                            const Base::Value& /*extension*/) {
    NYX_LOG("WechatPay ProductList");
    const std::string list = UnpricedList(products, "string  = ");
    if (callBack) {
        callBack(Code::IAS_SUCCESS, "success!", Base::Value(list));
    }
}

void WechatPay::Buy(BuyItemInfoPtr /*info*/, const std::string& orderID, BuyItemCallBack callBack,
                    const Base::Value& extension) {
    NYX_LOG("WechatPay Buy");
    {
        const std::lock_guard lock(m_Mutex);
        m_BuyItemCallBack = callBack;
    }
    const auto fail = [&callBack](const std::string& message) {
        if (callBack) {
            callBack(Code::IAS_ERROR_UNKNOWN_ERROR, message, Base::Value(""));
        }
    };
    const std::optional<Base::ValueMap> reply = CommonUtil::Object2dict(extension);
    if (!reply) {
        // Without an order reply the wrapper has nothing to pay; the game still hears of it.
        fail("The order reply is no JSON object.");
        return;
    }
    try {
        const Base::Value* prepay = reply->Find("prepay_info");
        if (!prepay || prepay->IsNull()) {
            throw Base::NullReferenceException("The order reply has no \"prepay_info\".");
        }
        WechatPayWrapper::BuyItem(Base::ToText(*prepay), orderID);
    } catch (const std::exception& error) {
        NYX_LOG("Exception wechat pay buy.{0}", Base::Describe(error));
        fail(error.what());
    }
}

void WechatPay::OnBuyItem(WalletPayments& payments, int code, const std::string& message, const std::string& data) {
    BuyItemCallBack callBack;
    {
        const std::lock_guard lock(m_Mutex);
        callBack = m_BuyItemCallBack;
    }
    const auto answer = [callBack, code, message, data] {
        if (callBack) {
            callBack(static_cast<Code>(code), code == 0 && !data.empty() ? "pay success!" : message, Base::Value(data));
        }
    };
    if (data.empty()) {
        answer();
    } else if (code == 0) {
        payments.Verify(data, answer);
    } else {
        SDKPayV3::HandleCancelOrder(PlainJSON::SafeGetString(PlainJSON::Deserialize(data), "order_id"), message,
                                    nullptr);
        answer();
    }
}

void WechatPay::VerifySuccess(const std::string& /*productID*/, const std::string& nyxOrderID,
                              const Base::Value& /*extensions*/) {
    m_Payments.Remove(nyxOrderID);
}

std::string WechatPay::CreatePayload(const BuyItemInfo& /*info*/, const std::string& jsonParam) {
    NYX_LOG("WechatPay CreatePayload");
    return MerchantPayload(jsonParam);
}

// The web payment.

WechatPayH5Wrapper::WechatPayH5Wrapper() : m_Object(Java::New(JavaClass)) {}

bool WechatPayH5Wrapper::Init(const std::optional<std::string>& extension, const Java::Object& listener) const {
    return m_Object.Call<bool>("init", extension, listener);
}

bool WechatPayH5Wrapper::Buy(const Java::Object& activity, const std::string& purchase,
                             const Java::Object& listener) const {
    return m_Object.Call<bool>("buy", activity, purchase, listener);
}

void WechatPayH5::BootstrapInit() {
    RegisterOnce<SDKPayV3Proxy, WechatPayH5>(Provider::WECHAT_H5);
}

SDKPayV3ErrorCode WechatPayH5::ConvertCode(int code) {
    switch (code) {
    case 2000:
        return Code::IAS_SUCCESS;
    case 2005:
        return Code::IAS_ERROR_MISSING_PARAMETER;
    case 2006:
        return Code::NOT_INSTALL_DEPEND_APP;
    default:
        return Code::IAS_ERROR_UNKNOWN_ERROR;
    }
}

void WechatPayH5::Init(InitCallBack callBack, const Base::Value& extension) {
    NYX_LOG("Init android platform WechatPayH5 pay.");
    m_Payments.Start();
    std::shared_ptr<Bridge> bridge;
    {
        const std::lock_guard lock(m_Mutex);
        if (!m_Bridge) {
            m_Bridge = std::make_shared<Bridge>();
            try {
                m_Bridge->Wrapper = std::make_shared<WechatPayH5Wrapper>();
            } catch (const std::exception& error) {
                NYX_LOG("Exception create android wechat pay h5.{0}", Base::Describe(error));
            }
        }
        bridge = m_Bridge;
    }
    if (!bridge->Wrapper) {
        NYX_LOG("Fail init android wechat pay h5 while _androidJavaObject is null.");
        if (callBack) {
            callBack(Code::IAS_ERROR_UNKNOWN_ERROR, " _androidJavaObject is null", Base::Value(""));
        }
        return;
    }
    // The game hears once, on the main thread, as from every other channel; the page may keep the listener past this
    // run, so its answer reaches the game only through the link, while the run that asked lasts.
    const FirstAnswer once;
    const auto listener =
        Java::Listener(WechatPayH5Wrapper::ListenerInterface, "onSdkFinish",
                       [link = m_Payments.ForListener(), callBack, once](int code, const std::string& errorMessage,
                                                                         const std::string& data) {
                           NYX_LOG("Android wechat pay h5 init finish.code={0} message={1}", code, errorMessage);
                           if (callBack && once.Take()) {
                               link.Run([callBack, code, errorMessage, data](WalletPayments&) {
                                   callBack(ConvertCode(code), errorMessage, Base::Value(data));
                               });
                           }
                       });
    try {
        if (!bridge->Wrapper->Init(extension.IsNull() ? std::optional<std::string>() : Base::ToText(extension),
                                   listener) &&
            once.Take()) {
            NYX_LOG("Android wechat pay h5 refused to init.");
            if (callBack) {
                callBack(Code::IAS_ERROR_UNKNOWN_ERROR, "Android wechat pay h5 refused to init.", Base::Value(""));
            }
        }
    } catch (const std::exception& error) {
        NYX_LOG("Exception init android wechat pay h5.{0}", Base::Describe(error));
        if (callBack) {
            callBack(Code::IAS_ERROR_UNKNOWN_ERROR, "Exception init wechat pay h5." + Base::Describe(error),
                     Base::Value(""));
        }
    }
}

void WechatPayH5::ProductList(const std::vector<std::string>& products, GetProductListCallBack callBack,
                              const Base::Value& /*extension*/) {
    NYX_LOG("WechatPayH5 ProductList");
    const std::string list = UnpricedList(products, "wechatPay h5 product item.string  = ");
    if (callBack) {
        callBack(Code::IAS_SUCCESS, "success!", Base::Value(list));
    }
}

void WechatPayH5::Buy(BuyItemInfoPtr info, const std::string& /*orderID*/, BuyItemCallBack callBack,
                      const Base::Value& extension) {
    if (!info) {
        if (callBack) {
            callBack(Code::IAS_ERROR_MISSING_PARAMETER, "Buy item info null.", Base::Value(""));
        }
        return;
    }
    NYX_LOG("WechatPayH5 Buy.{0}", info->ProductID);
    try {
        Base::ValueMap purchase = CommonUtil::Object2dict(extension).value_or(Base::ValueMap());
        std::shared_ptr<Bridge> bridge;
        {
            const std::lock_guard lock(m_Mutex);
            bridge = m_Bridge;
        }
        if (!bridge) {
            NYX_LOG("Fail buy with wechat H5 while androidWechatPayH5 null.");
            if (callBack) {
                callBack(Code::IAS_ERROR_UNKNOWN_ERROR, "AndroidWechatPayH5 null.", Base::Value(""));
            }
            return;
        }
        purchase.Set("Referer", SDKSettings::Current().WechatPayRefererOrigin);
        const std::string purchaseText = PlainJSON::Serialize(purchase);
        const std::string orderId = PlainJSON::SafeGetString(purchase, "order_id");
        // The page may keep its listener past this run: what it reports reaches the channel only through the link.
        const WalletPayments::Link link = m_Payments.ForListener();
        const Relay relay = [link, callBack, purchaseText, orderId](Code code, const std::string& message,
                                                                    const std::string& data) {
            const auto answer = [callBack, code, message, data] {
                if (callBack) {
                    callBack(code, message, Base::Value(data));
                }
            };
            if (code != Code::IAS_SUCCESS) {
                link.Run([orderId, message, answer](WalletPayments&) {
                    SDKPayV3::HandleCancelOrder(orderId, message, nullptr);
                    answer();
                });
            } else {
                link.Paid(purchaseText, [answer](WalletPayments& payments, const std::string& order) {
                    payments.Verify(order, answer);
                });
            }
        };
        if (!bridge->Wrapper) {
            NYX_LOG("Fail buy android wechat pay h5 while _androidJavaObject is null.");
            relay(Code::IAS_ERROR_UNKNOWN_ERROR, " _androidJavaObject is null", "");
            return;
        }
        const FirstAnswer once;
        const auto listener = Java::Listener(
            WechatPayH5Wrapper::ListenerInterface, "onSdkFinish",
            [link, relay, purchaseText, orderId, once](int code, const std::string& errorMessage,
                                                       const std::string& data) {
                // A page that reports twice would poll, verify and answer twice.
                if (!once.Take()) {
                    return;
                }
                if (code != H5Finished || Base::IsBlank(orderId)) {
                    NYX_LOG("Android wechat pay h5 buy finish but not need to fetch status while fail or order_id "
                            "invalid.code={0}",
                            code);
                    relay(ConvertCode(code), errorMessage, data);
                    return;
                }
                auto poll = std::make_shared<Poll>();
                poll->Answer = [link, relay, orderId, ended = std::weak_ptr<Poll>(poll)](
                                   Code answer, const std::string& message, const std::string& pollData) {
                    // On the main thread. Closed or unpaid: the order is cancelled, and not kept. A poll that never
                    // heard a state leaves the payment kept unconfirmed, for the heartbeat and the next start to ask.
                    const std::shared_ptr<Poll> self = ended.lock();
                    if (answer != Code::IAS_SUCCESS && self && self->StateKnown) {
                        link.Run([orderId](WalletPayments& payments) { payments.Remove(orderId); });
                    }
                    relay(answer, message, pollData);
                };
                poll->OrderId = orderId;
                poll->WrapperMessage = errorMessage;
                poll->FinishCode = code;
                // The player may have paid: from now on a quit or a kill during the poll loses nothing, and the next
                // start asks again. A page that finishes after its run has only its payment kept so.
                link.MayHavePaid(purchaseText, [poll](WalletPayments& payments, const std::string& order) {
                    payments.KeepUnconfirmed(order);
                    poll->Start();
                });
            });
        if (!bridge->Wrapper->Buy(CommonUtil::GetAndroidCurrentActivity(), purchaseText, listener) && once.Take()) {
            // A page that was never shown never reports.
            NYX_LOG("Android wechat pay h5 refused to buy.");
            relay(Code::IAS_ERROR_UNKNOWN_ERROR, "Android wechat pay h5 refused to buy.", "");
        }
    } catch (const std::exception& error) {
        NYX_LOG("Exception buy with wechat H5.e={0}", Base::Describe(error));
        if (callBack) {
            callBack(Code::IAS_ERROR_UNKNOWN_ERROR, error.what(), Base::Value(""));
        }
    }
}

void WechatPayH5::VerifySuccess(const std::string& /*productID*/, const std::string& nyxOrderID,
                                const Base::Value& /*extensions*/) {
    m_Payments.Remove(nyxOrderID);
}

std::string WechatPayH5::CreatePayload(const BuyItemInfo& /*info*/, const std::string& jsonParam) {
    NYX_LOG("WechatPayH5 CreatePayload");
    return MerchantPayload(jsonParam);
}

WechatPayH5::WechatPayH5(std::string mode) : SDKPayV3Proxy(std::move(mode)) {
    m_Payments.SetCheck([this](const std::string& orderId, const std::string& order) { Check(orderId, order); });
}

void WechatPayH5::Check(const std::string& orderId, const std::string& order) {
    if (Poll::Live().contains(orderId) || !m_Checking.insert(orderId).second) {
        return;
    }
    NYX_LOG("Fetch wechat order status of a kept payment.{0}", orderId);
    // The answer may come after this run has ended, or while the channel is being torn down: it then reaches
    // nothing, and the payment stays kept unconfirmed for the next start to ask about again. The store ends first
    // of this channel's parts, so while it lives the job may use the channel.
    const WalletPayments::Link link = m_Payments.ForListener();
    FetchWechatOrderStatus(orderId, [this, link, orderId, order](bool success, const std::string& message,
                                                                 const std::optional<std::string>& data) {
        link.RunNow([this, orderId, order, success, message, data](WalletPayments& payments) {
            OnChecked(payments, orderId, order, success ? TradeState(data.value_or("")) : std::string(), message);
        });
    });
}

void WechatPayH5::OnChecked(WalletPayments& payments, const std::string& orderId, const std::string& order,
                            const std::string& state, const std::string& message) {
    m_Checking.erase(orderId);
    if (!payments.IsUnconfirmed(orderId)) {
        // A poll that ended meanwhile has verified or forgotten it.
        return;
    }
    if (Base::IsBlank(state)) {
        NYX_LOG("No trade state of a kept wechat payment yet; the heartbeat asks again.{0} message={1}", orderId,
                message);
    } else if (state == "SUCCESS") {
        NYX_LOG("[Succeed] fetch wechat order status of a kept payment.{0}", orderId);
        payments.Verify(order, [] {});
    } else {
        // Closed or never paid: there is nothing to grant.
        NYX_LOG("A kept wechat payment is not paid and is forgotten.{0} tradeState={1}", orderId, state);
        payments.Remove(orderId);
        SDKPayV3::HandleCancelOrder(orderId, "tradeState=" + state, nullptr);
    }
}

bool WechatPayH5::FetchWechatOrderStatus(const std::string& orderId, SDKPayV3::SDKPayV3CallBack callBack) {
    SDKPayV3::Get("/wxpay/order", {{"out_trade_no", orderId}}, std::move(callBack));
    return true;
}

} // namespace NYX
