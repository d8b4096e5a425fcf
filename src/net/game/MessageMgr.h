#pragma once

#include "base/Bytes.h"
#include "base/Event.h"
#include "base/async/Task.h"
#include "core/update/ListenerKey.h"
#include "net/proto/IMessage.h"

#include <atomic>
#include <concepts>
#include <functional>
#include <string>
#include <typeinfo>

namespace Base {
class MemoryStream;
class Stream;
} // namespace Base

namespace KVN {

/// Sends messages to the game server and hands the received ones to their handlers. One that has no handler yet
/// waits in a cache. Sending and decoding work on any thread, the rest on the main one. Nothing is received before
/// its first use.
class MessageMgr {
public:
    template <class T>
    using Callback = Base::Delegate<void(const std::shared_ptr<T>&)>;

    static constexpr size_t MsgIDSize = 4;
    static constexpr size_t MsgMaxCacheCount = 300;
    /// Seconds.
    static inline int MsgMaxCacheTime = 60;

    /// After every Send, with the seconds it took to hand the message over.
    static inline Base::Event<float> MessageSent;
    static inline std::atomic<bool> EnableMessageLog = false;
    /// Messages for which it answers false stay out of the log.
    static inline Base::Delegate<bool(const MessagePtr&)> LogMessageFilter;

    /// Throws KeyNotFoundException for an unregistered type. A missing connection is GameServer's to report.
    template <std::derived_from<IMessage> T>
    static std::shared_ptr<T> Send(std::shared_ptr<T> msg) {
        SendMessage(msg);
        return msg;
    }

    /// Writes the id, lowest byte first, and the fields.
    static void MsgToStream(const IMessage& msg, Base::Stream& stream);
    /// The reverse, from the stream's start. A failure is logged and gives null.
    [[nodiscard]] static MessagePtr StreamToMsg(const Base::MemoryStream& stream);
    /// Decodes fields with no id in front of them. A failure is logged and gives null.
    template <std::derived_from<IMessage> T>
    [[nodiscard]] static std::shared_ptr<T> BytesToMsgByType(const std::function<std::shared_ptr<T>()>& create,
                                                             Base::ByteView bytes) {
        return std::static_pointer_cast<T>(Decode(create, bytes));
    }

    [[nodiscard]] static const std::string& GetMsgName(const IMessage& msg, bool fullName = true) {
        return NameOf(typeid(msg), fullName);
    }
    template <std::derived_from<IMessage> T>
    [[nodiscard]] static const std::string& GetMsgName() {
        return NameOf(typeid(T), true);
    }

    /// A listener has one handler for each type: another replaces it, at the end of the line. Cached messages of the
    /// type are delivered at the end of the frame.
    template <std::derived_from<IMessage> T>
    static void RegisterMsg(const ListenerKey& listener, Callback<T> callback) {
        Register(GetMsgName<T>(), listener, Untyped<T>(std::move(callback)));
    }
    static void UnregisterMsg(const std::string& msgFullName, const ListenerKey& listener);
    static void UnregisterMsg(const ListenerKey& listener);
    [[nodiscard]] static bool IsRegistered(const std::string& msgFullName, const ListenerKey& listener);
    /// Drops every handler, and leaves the cache alone.
    static void Restart();
    static void ClearMsgCaChe();

    static void OnNetMsg(Base::MemoryStream& rawMsgData);
    static void HandleMessage(const MessagePtr& msg);
    /// When the cache is full, the oldest message makes room.
    static void CacheMsg(MessagePtr msg);
    /// At the end of the frame, delivers the cached messages that have a handler and drops those that are too old.
    static Base::Task<> DispatchCachedMsg();

    /// This thread's reader or writer, reset onto the stream.
    [[nodiscard]] static CodedInputStream& GetCodedInputStream(Base::Stream& stream);
    [[nodiscard]] static CodedOutputStream& GetCodedOutputStream(Base::Stream& stream);
    static void LogMessage(std::string_view title, const MessagePtr& message, std::string_view color);

private:
    friend class MsgProcessing;

    using Handler = std::function<void(const MessagePtr&)>;

    template <class T>
    static Handler Untyped(Callback<T> callback) {
        if (!callback) {
            return nullptr;
        }
        return [callback](const MessagePtr& msg) {
            const auto typed = std::dynamic_pointer_cast<T>(msg);
            if (!typed) {
                throw Base::InvalidCastException("Two message types share the name " + GetMsgName<T>());
            }
            callback(typed);
        };
    }

    static void SendMessage(const MessagePtr& msg);
    static MessagePtr Decode(const std::function<MessagePtr()>& create, Base::ByteView fields);
    static const std::string& NameOf(const std::type_info& type, bool fullName);
    static void Register(const std::string& name, const ListenerKey& listener, Handler handler);
    static void CallLogged(const Handler& handler, const MessagePtr& msg);
};

} // namespace KVN
