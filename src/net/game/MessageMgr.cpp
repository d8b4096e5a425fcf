/*
 * Turns messages into bytes for GameServer and routes received ones to handlers by full type name.
 * SendMessage writes an id, derived from the short type name, and the encoded fields into a pooled
 * stream. OnNetMsg decodes with StreamToMsg, and HandleMessage then calls the handlers or, if
 * there are none, caches the message. Registering a handler schedules DispatchCachedMsg, which
 * feeds cached messages back through HandleMessage. The shared State is built on first use, and
 * its constructor subscribes to NetMsgMgr and to disconnects, which empty the cache.
 */
#include "net/game/MessageMgr.h"

#include "base/ErrorText.h"
#include "base/Immortal.h"
#include "base/OrderedMap.h"
#include "base/ScopeExit.h"
#include "core/diagnostics/Dumper.h"
#include "core/log/D.h"
#include "core/threads/ThreadMgr.h"
#include "net/game/GameServer.h"
#include "net/game/NetMsgMgr.h"
#include "net/proto/CodedInputStream.h"
#include "net/proto/CodedOutputStream.h"
#include "net/proto/PType.h"
#include "net/tcp/NetHelper.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/engine/Waits.h"

#include <algorithm>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace KVN {
namespace {

struct MessageHandler {
    ListenerKey Listener;
    std::function<void(const MessagePtr&)> Callback;
};

using HandlerList = std::vector<std::shared_ptr<const MessageHandler>>;

struct CachedMsg {
    MessagePtr Msg;
    double CacheTime;
};

struct TypeNames {
    std::string Full;
    std::string Short;
};

struct State {
    State() {
        // CacheMsg evicts before it adds, so the cache stays within this capacity and does not
        // reallocate.
        Cache.reserve(MessageMgr::MsgMaxCacheCount);
        NetMsgMgr::AddListener("MessageMgr", &MessageMgr::OnNetMsg);
        GameServer::OnGatewayDisconnect.Add([](SocketError) { MessageMgr::ClearMsgCaChe(); });
    }

    Base::StringMap<HandlerList> Handlers;
    std::vector<CachedMsg> Cache;
    // True from the registration that schedules a pass until that pass has ended, so that all
    // registrations in between share it.
    bool PassPending = false;
    // Set by Register and cleared before each walk. If it is set again after the walk, a message
    // already passed over may have a handler now.
    bool RegisteredSinceWalk = false;

    // Guards Names alone, since messages are also named on sending and decoding threads. Handlers
    // and Cache have no lock and belong to the main thread.
    std::mutex NamesMutex;
    std::unordered_map<std::type_index, TypeNames> Names;
};

State& Get() {
    static Base::Immortal<State> s_State;
    return *s_State;
}

/// Null when nothing handles that type.
const HandlerList* FindHandlers(const std::string& name) {
    // Unregistering leaves an empty list in the map, so a name that is found may still have no
    // handler.
    const auto found = Get().Handlers.find(name);
    return found == Get().Handlers.end() || found->second.empty() ? nullptr : &found->second;
}

/// " It is the id of <name>, which has a handler." for a handled type whose short name has that id; else nothing. The
/// handlers are the main thread's to read.
std::string HandledName(uint32_t id) {
    if (!ThreadMgr::IsMainThread()) {
        return {};
    }
    for (const auto& [name, handlers] : Get().Handlers) {
        // Only the part after the last dot is hashed: for Game.LoginReq that is LoginReq. A name
        // without a dot is hashed whole.
        const size_t dot = name.rfind('.');
        if (!handlers.empty() && PType::BKDRHash(dot == std::string::npos ? name : name.substr(dot + 1)) == id) {
            return " It is the id of " + name + ", which has a handler.";
        }
    }
    return {};
}

// The predicate refers to the listener instead of copying it, so it must not outlive the argument.
auto IsOf(const ListenerKey& listener) {
    return [&listener](const auto& handler) { return handler->Listener == listener; };
}

/// Moves a listener's handler out rather than destroying it, since what it captures may unregister others as it goes.
void TakeHandler(HandlerList& list, const ListenerKey& listener, HandlerList& taken) {
    // The first match is enough, because Register keeps a listener to one entry per list.
    if (const auto found = std::ranges::find_if(list, IsOf(listener)); found != list.end()) {
        taken.push_back(std::move(*found));
        list.erase(found);
    }
}

// Walks from the oldest message to the newest. The index moves on only past a message that stays,
// since an erase brings the next one into the same place: in [A, B, C] with A staying, B leaves
// from index 1 and C is looked at there next.
void WalkCache() {
    std::vector<CachedMsg>& cache = Get().Cache;
    for (size_t i = 0; i < cache.size();) {
        // Copied out of the cache, so the message stays alive after its entry is erased.
        const auto [msg, cacheTime] = cache[i];
        const std::string& name = MessageMgr::GetMsgName(*msg);
        // Age is judged before handlers are looked up, so a message that has waited 60 seconds
        // under the default limit is dropped even if a handler has just been registered for it.
        const bool tooOld = Engine::Time::RealTimeAsDouble() - cacheTime >= MessageMgr::MsgMaxCacheTime;
        if (!tooOld && FindHandlers(name) == nullptr) {
            ++i;
            continue;
        }
        // Erased before its handlers run, because they may clear the cache or add to it, and an
        // erase by index afterwards could hit another message or none. The loop rereads the size
        // for the same reason.
        cache.erase(cache.begin() + static_cast<ptrdiff_t>(i));
        if (tooOld) {
            D::Error("DropMsg：" + name);
        } else {
            KVN_LOG_IN("DispatchCachedMsg", "DispatchCachedMsg " + name + ".");
            MessageMgr::HandleMessage(msg);
        }
    }
}

} // namespace

// Names are worked out at a type's first lookup. The returned reference is used after the lock is
// released, which works because entries are not erased and an unordered_map leaves its elements in
// place when it grows.
const std::string& MessageMgr::NameOf(const std::type_info& type, bool fullName) {
    State& state = Get();
    const std::lock_guard lock(state.NamesMutex);
    TypeNames& names = state.Names[type];
    if (names.Full.empty()) {
        names = {Base::FullTypeName(type), Base::ShortTypeName(type)};
    }
    return fullName ? names.Full : names.Short;
}

void MessageMgr::SendMessage(const MessagePtr& msg) {
    if (!msg) {
        throw Base::ArgumentNullException("There is no message to send.");
    }
    Net::Common::PooledStreamPtr stream = Net::Common::MemoryStreamPool::Get();
    MsgToStream(*msg, *stream);
    if (EnableMessageLog) {
        // The number logged is the id, read back from the front of the stream.
        LogMessage(Base::Format("send {0} ", Net::Common::FromLittleEndian(stream->Data())), msg, "green");
    }
    // The clock starts after encoding and logging, so the time covers the hand-over to GameServer
    // alone.
    const double start = Engine::Time::RealTimeAsDouble();
    GameServer::Send(stream->Data(), msg);
    Net::Common::MemoryStreamPool::Release(stream);
    // Also raised when there was no connection, as GameServer::Send reports that through its own
    // event. Before GameServer::Init, Send throws and this is not reached.
    MessageSent.Raise(static_cast<float>(Engine::Time::RealTimeAsDouble() - start));
}

void MessageMgr::MsgToStream(const IMessage& msg, Base::Stream& stream) {
    stream.Write(Net::Common::ToLittleEndian(PType::MsgName2ID(GetMsgName(msg, false))));
    CodedOutputStream& writer = GetCodedOutputStream(stream);
    msg.Encode(writer);
    // The writer is shared by all streams of this thread, so anything it still holds has to reach
    // this stream before the next reset.
    writer.Flush();
}

MessagePtr MessageMgr::StreamToMsg(const Base::MemoryStream& stream) {
    const Base::ByteView body = stream.Data();
    MessagePtr msg;
    if (body.size() >= MsgIDSize) {
        // A type that was never registered is the game's slip, not a fault of the data: one line says which, and
        // where it is registered, with no trace of the receiving code.
        const uint32_t id = Net::Common::FromLittleEndian(body);
        try {
            msg = PType::InstantiateMsg(id);
        } catch (const Base::KeyNotFoundException& error) {
            D::Error("[MessageMgr] Runtime Error: {0}{1}", error.Message(), HandledName(id));
            return nullptr;
        }
    }
    // With fewer than four bytes nothing was created above, so the id is read here, inside
    // Decode's try, where whatever is thrown is logged and gives null. The min keeps subspan in
    // range: a body of 2 bytes leaves no fields, one of 10 leaves 6.
    return Decode([&body, &msg] { return msg ? msg : PType::InstantiateMsg(Net::Common::FromLittleEndian(body)); },
                  body.subspan(std::min(MsgIDSize, body.size())));
}

MessagePtr MessageMgr::Decode(const std::function<MessagePtr()>& create, Base::ByteView fields) {
    // Called only for its side effect: if decoding is the first use of this class, State's
    // constructor still runs and subscribes to the network messages.
    Get();
    try {
        MessagePtr msg = create();
        if (!msg) {
            throw Base::NullReferenceException("The factory made no message.");
        }
        CodedInputStream reader(fields);
        msg->Decode(reader);
        return msg;
    } catch (...) {
        // Whatever the factory or the message's Decode throws ends here, so a damaged body costs
        // one message. The null result is skipped by HandleMessage.
        const auto error = Base::TextOf(std::current_exception());
        D::Error("[MessageMgr] Runtime Error: {0}\r\n{1}", error.Message, error.StackTrace);
        Engine::Log::Exception(std::current_exception());
        return nullptr;
    }
}

CodedInputStream& MessageMgr::GetCodedInputStream(Base::Stream& stream) {
    // A second call on the same thread returns the same object, moved to the new stream. Finish
    // with one stream before asking for the next; the writer below works the same way.
    thread_local CodedInputStream s_Reader;
    s_Reader.Reset(stream, true);
    return s_Reader;
}

CodedOutputStream& MessageMgr::GetCodedOutputStream(Base::Stream& stream) {
    thread_local CodedOutputStream s_Writer;
    s_Writer.Reset(stream, true);
    return s_Writer;
}

void MessageMgr::Register(const std::string& name, const ListenerKey& listener, Handler handler) {
    if (listener.IsNull() || !handler) {
        D::Error("MessageMgr.RegisterMsg Failed, Check Params [listener or hook], May be NULL.");
        return;
    }
    State& state = Get();
    // Destroyed on return, when the new handler is in the list and the pass is scheduled, so
    // whatever its captures set off finds the state complete.
    HandlerList replaced;
    HandlerList& list = state.Handlers[name];
    TakeHandler(list, listener, replaced);
    // HandleMessage compares pointers, so a handler replaced during a dispatch, before its turn,
    // is not called for that message, and neither is its successor.
    list.push_back(std::make_shared<MessageHandler>(MessageHandler{listener, std::move(handler)}));
    state.RegisteredSinceWalk = true;
    if (!std::exchange(state.PassPending, true)) {
        DispatchCachedMsg().Forget();
    }
}

void MessageMgr::UnregisterMsg(const std::string& msgFullName, const ListenerKey& listener) {
    const auto found = Get().Handlers.find(msgFullName);
    if (found == Get().Handlers.end()) {
        D::Error("[MessageMgr] Unregister Message '" + msgFullName + "' handle not found");
        return;
    }
    HandlerList removed;
    TakeHandler(found->second, listener, removed);
}

void MessageMgr::UnregisterMsg(const ListenerKey& listener) {
    // Holds the handlers until the loop is over, so nothing that their destruction sets off can
    // touch the map while it is being walked.
    HandlerList removed;
    for (auto& [name, list] : Get().Handlers) {
        TakeHandler(list, listener, removed);
    }
}

bool MessageMgr::IsRegistered(const std::string& msgFullName, const ListenerKey& listener) {
    const HandlerList* list = FindHandlers(msgFullName);
    return list != nullptr && std::ranges::any_of(*list, IsOf(listener));
}

void MessageMgr::Restart() {
    Base::StringMap<HandlerList> removed;
    // Swapped out first, so that handlers which unregister others while being destroyed meet an
    // empty map and not one half cleared.
    removed.swap(Get().Handlers);
}

void MessageMgr::ClearMsgCaChe() {
    Get().Cache.clear();
}

void MessageMgr::OnNetMsg(Base::MemoryStream& rawMsgData) {
    HandleMessage(StreamToMsg(rawMsgData));
}

void MessageMgr::HandleMessage(const MessagePtr& msg) {
    if (!msg) {
        return;
    }
    const std::string& name = GetMsgName(*msg);
    if (EnableMessageLog) {
        LogMessage("Receive " + name + " ", msg, "cyan");
    }
    const HandlerList* handlers = FindHandlers(name);
    if (handlers == nullptr) {
        CacheMsg(msg);
        return;
    }
    // Handlers register and unregister as they run: one added meanwhile waits its turn, one removed is not called.
    for (const auto& handler : HandlerList(*handlers)) {
        // Looked up anew for each handler, because the one before may have emptied or dropped the
        // list. The copy being walked shares ownership, so a handler that unregisters itself stays
        // alive until it returns.
        const HandlerList* current = FindHandlers(name);
        if (current != nullptr && std::ranges::find(*current, handler) != current->end()) {
            CallLogged(handler->Callback, msg);
        }
    }
}

// A std::exception from one handler is logged with the message's name and goes no further, so the
// handlers after it still run.
void MessageMgr::CallLogged(const Handler& handler, const MessagePtr& msg) {
    try {
        handler(msg);
    } catch (const std::exception& error) {
        const std::string& name = GetMsgName(*msg);
        const std::string cause = Base::Describe(error);
        D::Error("MsgName:{0} .{1}.", name, cause);
        Engine::Log::Exception(Base::Exception("MsgName:" + name + " " + error.what() + " ---> " + cause));
    }
}

void MessageMgr::CacheMsg(MessagePtr msg) {
    if (!msg) {
        return;
    }
    std::vector<CachedMsg>& cache = Get().Cache;
    const std::string& name = GetMsgName(*msg);
    // New messages go to the back, so the front is the oldest. With the limit of 300, the log
    // begins with the 151st waiting message, and from 300 on each addition pushes one out.
    if (cache.size() >= MsgMaxCacheCount) {
        D::Error("[MessageMgr] 消息队列已满，出现了覆盖老的没分发的消息的情况 dropedMsg:{0} addedMsg:{1}",
                 GetMsgName(*cache.front().Msg), name);
        cache.erase(cache.begin());
    } else if (cache.size() >= MsgMaxCacheCount / 2) {
        KVN_LOG("Cache Msg : {0} {1}", name, cache.size() + 1);
    }
    cache.push_back({std::move(msg), Engine::Time::RealTimeAsDouble()});
}

Base::Task<> MessageMgr::DispatchCachedMsg() {
    co_await Engine::EndOfFrame();
    State& state = Get();
    // Resets the flag even if the walk throws. Left set, it would keep every later registration
    // from scheduling a pass.
    const Base::ScopeExit done([&state] { state.PassPending = false; });
    // A handler that registers another during the walk starts no new pass, since PassPending is
    // still set. Without another round, a message passed over at index 0 would miss the handler
    // registered by the one at index 3.
    do {
        state.RegisteredSinceWalk = false;
        WalkCache();
    } while (state.RegisteredSinceWalk);
}

void MessageMgr::LogMessage(std::string_view title, const MessagePtr& message, std::string_view color) {
    if (const auto filter = LogMessageFilter; filter && !filter(message)) {
        return;
    }
    KVN_LOG("<color={0}>{1}{2}</color>", color, title, Dumper::DumpAsString(Base::AnyObject(message)));
}

} // namespace KVN
