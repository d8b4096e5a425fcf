// What the channels of the studio's Java store wrappers share: the activity they are handed, the store's objects
// read on the wrapper's thread, and the lists they are given.
#pragma once

#include "base/Immortal.h"
#include "base/text/Format.h"
#include "platform/engine/Guarded.h"
#include "platform/java/Object.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/native/CurrentActivity.h"
#include "sdk/core/pay/PayRecords.h"
#include "sdk/core/pay/SDKPayV3Proxy.h"
#include "sdk/core/runtime/NyxThreadMgr.h"
#include "sdk/core/util/KeptActivity.h"
#include "sdk/core/util/RegisterOnce.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace NYX::PaySupport {

/// The current activity, looked up until it is found and then kept. While there is none, `failure` is logged and
/// null is answered.
template <class Log>
[[nodiscard]] Java::Object StoreActivity(KeptActivity& kept, Log failure) {
    return kept.Get(&CommonUtil::GetAndroidCurrentActivity, [&](const std::string&) { failure(); });
}

/// What a getter of a store object answers; empty for a null object or a null answer.
[[nodiscard]] inline std::string JavaText(const Java::Object& object, const char* getter) {
    return object ? object.Call<std::optional<std::string>>(getter).value_or("") : std::string();
}

/// A new Java array list of the texts, in order.
[[nodiscard]] inline Java::Object JavaArrayList(const std::vector<std::string>& texts) {
    Java::Object list = Java::New("java.util.ArrayList");
    for (const std::string& text : texts) {
        list.Call<bool>("add", text);
    }
    return list;
}

/// The getters of a store's product object: id, price and currency (none gives the empty text).
struct ProductGetters {
    const char* Id;
    const char* Price;
    const char* Currency = nullptr;
};

/// A store's Java list of products as the channels' JSON array of "product_id", "formatted_price" and
/// "price_country"; a null list is an empty one.
[[nodiscard]] inline std::string ProductListJson(const Java::Object& list, const ProductGetters& getters) {
    Base::ValueList entries;
    const int32_t size = list ? list.Call<int32_t>("size") : 0;
    for (int32_t i = 0; i < size; ++i) {
        const auto item = list.Call<Java::Object>("get", i);
        entries.push_back(
            Base::ValueMap{{"product_id", JavaText(item, getters.Id)},
                           {"formatted_price", JavaText(item, getters.Price)},
                           {"price_country", getters.Currency ? JavaText(item, getters.Currency) : std::string()}});
    }
    return PlainJSON::Serialize(Base::Value(std::move(entries)));
}

/// A wrapper's store reports products and purchases only to the listener that its start gave, so a product list or a
/// purchase asked before the store has answered the start would reach no listener of this run, and its caller would
/// wait for good. Until `started`: answers `callBack` with a failure that names `store`, and is true.
template <class CallBack>
[[nodiscard]] bool RefusedBeforeStart(bool started, std::string_view store, const CallBack& callBack,
                                      const char* data) {
    if (started) {
        return false;
    }
    const std::string message = Base::Format(
        "{0} has not been started: ask for products or a purchase once the store has answered Init.", store);
    NYX_LOG(message);
    if (callBack) {
        callBack(SDKPayV3ErrorCode::IAS_ERROR_UNKNOWN_ERROR, message, Base::Value(data));
    }
    return true;
}

/// The channel, while it is the one registered for the run in force: null once its run has ended, also when the
/// channel itself still lives then. Main thread.
template <class Channel>
[[nodiscard]] std::shared_ptr<Channel> RunsChannel(const std::weak_ptr<Channel>& weak) {
    std::shared_ptr<Channel> channel = weak.lock();
    return channel && RegisteredInstance<SDKPayV3Proxy, Channel>() == channel.get() ? channel : nullptr;
}

/// Runs `answer` on the main thread with the channel, or with null when its run has ended by then. A store keeps its
/// listener past the run that gave it, and a quit can come between its thread's report and the main thread's turn:
/// whether the run that asked is still there is decided on the main thread, where a quit happens, and an ended run's
/// callbacks and timers are never reached.
template <class Channel, class Answer>
void OnMain(std::weak_ptr<Channel> weak, Answer answer) {
    NyxThreadMgr::RunInMainThread(
        [weak = std::move(weak), answer = std::move(answer)]() mutable { answer(RunsChannel(weak).get()); });
}

} // namespace NYX::PaySupport
