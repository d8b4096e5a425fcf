#pragma once

#include "base/Immortal.h"
#include "sdk/chat/IChatTransport.h"
#include "sdk/core/runtime/RunState.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/engine/Application.h"

namespace NYX::Chat {

/// Short ids for pings and made messages.
class Id {
public:
    enum class IdType : int32_t { Numeric, Guid, ShortGuid };
    /// 22 characters of standard Base64 from a new GUID's bytes.
    [[nodiscard]] static std::string GenerateShortGuid();
    [[nodiscard]] static std::string GetNextId();
    static void Reset() { s_Id = 0; }
    static inline std::atomic<IdType> Type = IdType::ShortGuid;
    static inline std::string Prefix = "MX_";

private:
    static inline std::atomic<int64_t> s_Id = 0;
};

/// Pings the chat server at a fixed period and decides when silence means the connection is lost. Main thread, but
/// for the list of unanswered pings, which any thread may read.
class HeartBeat {
public:
    static constexpr const char* mHeartBeatTimerId = "TimerId_heartBeat";

    [[nodiscard]] static HeartBeat& Instance();

    [[nodiscard]] float HeartBeatInterval() const { return m_State->Interval; }
    void SetHeartBeatInterval(float seconds) { m_State->Interval = seconds; }
    /// Lets the heartbeat run: from a login until the chat is quit. The foreground starts it only while enabled.
    void SetEnabled(bool enabled) { m_State->Enabled = enabled; }
    void StartHeartBeat();
    void StopHeartBeat();
    void Ping();
    void RemoveHeartBeatFiredId(const std::string& id);
    [[nodiscard]] std::vector<std::string> HeartBeatFiredIdList() const;
    void AddHeartBeatFiredId(const std::string& id);
    void ClearHeartBeatFiredList();
    [[nodiscard]] size_t GetFiredCount() const;
    [[nodiscard]] std::string GetFiredIdsSnapshot() const;
    void HeartBeatEventHandler();

    /// Unix milliseconds of the last frame received; 0 until one comes.
    std::atomic<int64_t> mReceiveStanzaUtcTime = 0;

private:
    HeartBeat();
    friend class Base::Immortal<HeartBeat>;
    void ApplyPauseState();

    /// What the heartbeat is doing, which belongs to the run: a fresh run starts it in the foreground, stopped, with
    /// no unanswered ping, as at launch.
    struct State {
        float Interval = 15;
        bool Paused = false;
        bool Enabled = false;
        std::atomic<bool> Beating = false;
        std::recursive_mutex FiredIdLock;
        std::vector<std::string> FiredIds;
    };
    mutable RunState<State> m_State;
};

/// The reconnect state machine: whether the chat is online, retries of a failed login, the reaction to a lost
/// heartbeat, and the watch on the device's network. Main thread.
class ConnectionMgr {
public:
    static constexpr int32_t reconnectInterval = 5;
    static constexpr int32_t MaxReconnectSize = 3;
    static constexpr int32_t netCheckInterval = 15;
    static constexpr int32_t netDoubleCheckInterval = 1;
    static constexpr int32_t NET_DOUBLE_CHECK_MAX_COUNT = 5;
    static constexpr const char* _reconnectTimerId = "TimerId_ConnectionMgr_reconnect";
    static constexpr const char* _netCheckTimerId = "TimerId_ConnectionMgr_netCheck";
    static constexpr const char* _netDoubleCheckTimerId = "TimerId_ConnectionMgr_netDoubleCheck";

    [[nodiscard]] static ConnectionMgr& Instance();

    [[nodiscard]] bool IsOnline() const;
    void SetIsOnline(bool online);
    [[nodiscard]] bool IsReconnecting() const;
    void Init(bool autoReconnect, int32_t heartbeat, int32_t longterm);
    /// The game's login is under way: a waiting retry is dropped, and one already due does nothing until its outcome.
    void OnLoginStarted();
    void OnLoginSuccess(ReconnectType type);
    void OnLoginFail(ReconnectType type);
    void HeartBeatFailed();
    void StartReconnect();
    void StopReconnect();
    void StartNetCheck();
    void StopNetCheck();
    void StartNetDoubleCheck();
    void StopNetDoubleCheck();
    /// Ends the chat: no retry, no network check, no heartbeat, and offline.
    void Quit();
    /// A new login lifts the quit.
    void Resume() { m_State->Quit = false; }
    /// The chat was quit and no login has come since: a login outcome still on its way is no longer wanted.
    [[nodiscard]] bool IsQuit() const { return m_State->Quit; }
    /// What the next retry connects for: the kind of the last failed login.
    [[nodiscard]] ReconnectType TaskType() const { return m_State->TaskType; }

private:
    ConnectionMgr() = default;
    friend class Base::Immortal<ConnectionMgr>;
    void OnDisconnect();
    void Reconnect(ReconnectType type);
    void ReconnectEventHandler();
    void NetCheckEventHandler();
    void DoubleCheckInternet();
    void NetDoubleCheckEventHandler();

    /// Where the connection stands, which belongs to the run: a fresh run starts offline, not quit, with no retry
    /// counted, as at launch.
    struct State {
        std::mutex Lock;
        bool IsOnline = false;
        bool IsReconnecting = false;
        bool AutoReconnect = false;
        Engine::Reachability NetworkReachability = Engine::Reachability::LocalNetwork;
        int32_t NetDoubleCheckCount = 0;
        bool Quit = false;
        ReconnectType TaskType = ReconnectType::None;
        int32_t ReconnectCount = 0;
    };
    mutable RunState<State> m_State;
};

} // namespace NYX::Chat
