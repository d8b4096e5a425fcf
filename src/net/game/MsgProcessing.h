#pragma once

#include "net/game/MessageMgr.h"

#include <typeindex>
#include <variant>

namespace KVN {

/// Waits for the reply to a request; sending it is the caller's business. Main thread.
///
/// Replies carry no correlation id, so waits go by type: each request type has one reply type, and the next reply of
/// that type ends every wait of the request type. There is no time-out. From the first wait until UnregisterWait,
/// replies that nobody waits for are dropped rather than cached.
class MsgProcessing {
public:
    /// Throws InvalidOperationException when the request type already has another reply type.
    template <std::derived_from<IMessage> T>
    static void Wait(const MessagePtr& req, MessageMgr::Callback<T> onMessageReceived) {
        const std::type_info* owner = onMessageReceived.OwnerType();
        Identity identity = owner ? Identity(*owner) : Identity(Function{onMessageReceived});
        AddWait(req, MessageMgr::GetMsgName<T>(), MessageMgr::Untyped<T>(std::move(onMessageReceived)), identity);
    }

    /// A lambda counts as the same callback whatever it has captured.
    template <std::derived_from<IMessage> T, std::invocable<const std::shared_ptr<T>&> Lambda>
        requires(std::is_class_v<Lambda> && !std::same_as<Lambda, MessageMgr::Callback<T>>)
    static void Wait(const MessagePtr& req, Lambda onMessageReceived) {
        AddWait(req, MessageMgr::GetMsgName<T>(), MessageMgr::Untyped<T>(std::move(onMessageReceived)), typeid(Lambda));
    }

    /// The waiter goes on during the reply's dispatch. If none comes, it never does.
    template <std::derived_from<IMessage> T>
    static Base::Task<std::shared_ptr<T>> Wait(const MessagePtr& req) {
        const Base::CompletionSource<std::shared_ptr<T>> reply;
        try {
            Wait<T>(req, [reply](const std::shared_ptr<T>& msg) { reply.TrySetResult(msg); });
        } catch (...) {
            reply.TrySetException(std::current_exception());
        }
        return reply.GetTask();
    }

    /// True from the first wait of this request type until UnregisterWait, answered or not.
    [[nodiscard]] static bool IsWaiting(const MessagePtr& req);
    /// Pending callbacks are dropped without a call.
    static void UnregisterWait(const MessagePtr& req);

private:
    class MsgDispatcherProxy;

    /// A free function of any reply type, kept only to be compared.
    struct Function {
        template <class Callback>
        explicit Function(Callback callback)
            : Held(std::make_shared<Callback>(std::move(callback))), Equal([](const void* a, const void* b) {
                  return *static_cast<const Callback*>(a) == *static_cast<const Callback*>(b);
              }) {}

        // A proxy has one reply type, so both sides hold the same kind of callback.
        bool operator==(const Function& other) const { return Equal(Held.get(), other.Held.get()); }

        std::shared_ptr<const void> Held;
        bool (*Equal)(const void*, const void*);
    };

    /// Who waits, to warn when two places wait on one request type: the class a callback is bound to, or a function.
    using Identity = std::variant<std::type_index, Function>;

    static void AddWait(const MessagePtr& req, const std::string& ackName, MessageMgr::Handler callback,
                        const Identity& identity);
};

} // namespace KVN
