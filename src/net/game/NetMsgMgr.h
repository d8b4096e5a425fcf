#pragma once

#include "base/Delegate.h"
#include "net/tcp/MemoryStreamPool.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace KVN {

/// Carries received bodies, each a 32-bit id and a message, from the network threads to the main thread.
class NetMsgMgr {
public:
    /// The stream is only lent: it goes back to its pool after the last listener.
    using Listener = Base::Delegate<void(Net::Common::PooledMemoryStream&)>;

    /// A frame dispatches at most this many bodies, and takes no further one after this many milliseconds.
    static constexpr int MAX_INVOKE_COUNT = 50;
    static constexpr int MAX_INVOKE_TICK = 25;

    /// Writes every queued body to the debug log.
    static inline std::atomic<bool> DebugMsg = false;

    static void Init();
    /// Any thread.
    static void AddMsg(Net::Common::PooledStreamPtr data);
    /// Bodies with this id that are queued from now on overtake all others. Any thread.
    static void SetQuickMsgId(uint32_t msgId);
    /// No id overtakes any more, as before the first SetQuickMsgId. Any thread.
    static void ClearQuickMsgIds();

    /// Listeners run in the order in which their names were added; one that is replaced keeps its place.
    static void AddListener(const std::string& name, Listener callback);
    static void RemoveListener(const std::string& name);

    /// Main thread, once per frame.
    static void FixedUpdate();
    static void InvokeRecvHook(Net::Common::PooledMemoryStream& data);
};

} // namespace KVN
