/*
 * Keeps the chat connection alive and brings it back when it is lost. HeartBeat pings on a timer,
 * keeps the ids of unanswered pings and, once the server has been silent for longer than the
 * interval, tells ConnectionMgr. ConnectionMgr takes login outcomes: a success starts the
 * heartbeat and the network check, a failure stops both and may schedule a retry. A silent server,
 * a network change and a due retry all end in Reconnect, which lets one attempt through at a time;
 * the flag that bars the others stays set until a login outcome or Quit clears it.
 */
#include "sdk/chat/HeartBeat.h"

#include "base/Immortal.h"
#include "base/codec/Encoding.h"
#include "base/crypto/Random.h"
#include "base/text/Strings.h"
#include "sdk/chat/IChatClientHandler.h"
#include "sdk/chat/WsChatManager.h"
#include "sdk/core/SDKContext.h"
#include "sdk/core/UnixTime.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/runtime/NyxThreadMgr.h"
#include "sdk/core/runtime/TimerManager.h"

#include <algorithm>

namespace NYX::Chat {
namespace {

using Event = SDKContext::V3EventType;

const char* Bool(bool value) {
    return value ? "True" : "False";
}

bool Reachable(Engine::Reachability reachability) {
    return reachability != Engine::Reachability::None;
}

} // namespace

const char* ToString(ReconnectType type) noexcept {
    switch (type) {
    case ReconnectType::Login:
        return "Login";
    case ReconnectType::HeartBeat:
        return "HeartBeat";
    case ReconnectType::NetCheck:
        return "NetCheck";
    case ReconnectType::DoubleNetCheck:
        return "DoubleNetCheck";
    default:
        return "None";
    }
}

std::string Id::GenerateShortGuid() {
    const Base::Guid guid = Base::Guid::New();
    // The 16 bytes of a GUID encode to 24 characters, the last two being "==" padding. Cutting at
    // 22 drops just the padding, so all 128 bits stay in the id.
    return Base::ToBase64(Base::ByteView(guid.Data.data(), guid.Data.size())).substr(0, 22);
}

std::string Id::GetNextId() {
    switch (Type.load()) {
    case IdType::Numeric:
        // The counter is raised before it is used, so with the default prefix the first id after
        // Reset is "MX_1".
        return Prefix + std::to_string(++s_Id);
    case IdType::Guid:
        return Base::Guid::New().ToString("D");
    case IdType::ShortGuid:
        return GenerateShortGuid();
    }
    return {};
}

HeartBeat& HeartBeat::Instance() {
    static Base::Immortal<HeartBeat> s_Instance;
    return *s_Instance;
}

// The application events are subscribed to here, so going to the background has no effect on the
// heartbeat until something has called Instance for the first time.
HeartBeat::HeartBeat() {
    SDKContext& hub = SDKContext::Instance();
    hub.RegisterEvent(
        Event::OnApplicationEnterBackground,
        [this](const Base::ValueList&) {
            // Set at once, ahead of the main-thread call, so that a timer firing in between
            // already sees the pause and sends no ping.
            m_State->Paused = true;
            NyxThreadMgr::RunInMainThread([this] { ApplyPauseState(); }, true);
        },
        this);
    hub.RegisterEvent(
        Event::OnApplicationEnterForeground,
        [this](const Base::ValueList&) {
            m_State->Paused = false;
            NyxThreadMgr::RunInMainThread([this] { ApplyPauseState(); }, true);
        },
        this);
    hub.RegisterEvent(
        Event::OnApplicationQuit,
        [this](const Base::ValueList&) {
            NYX_LOG("HeartBeat OnDestroy");
            StopHeartBeat();
        },
        this);
}

// Acts on the flag as it is now and not on the event that queued the call. If the application goes
// to the background and returns before either call has run, both calls find it in the foreground.
void HeartBeat::ApplyPauseState() {
    NYX_LOG("HeartBeat OnApplication OnPauseStateChanged {0}", Bool(m_State->Paused));
    if (m_State->Paused) {
        StopHeartBeat();
    } else if (m_State->Enabled && ConnectionMgr::Instance().IsOnline()) {
        // Before a login, after the chat was quit and while no login holds (refused, or a reconnect under way) there is
        // nothing to keep alive: a ping then would report the failure already heard a second time.
        StartHeartBeat();
    }
}

void HeartBeat::StartHeartBeat() {
    NYX_LOG(std::string("=>StartHeartBeat isPaused:") + Bool(m_State->Paused));
    if (m_State->Paused) {
        return;
    }
    // Beating takes the result of the registration. If that is false, HeartBeatEventHandler
    // ignores a firing.
    m_State->Beating = TimerManager::Instance().RegisterTimer(mHeartBeatTimerId, m_State->Interval,
                                                              [this] { HeartBeatEventHandler(); });
}

void HeartBeat::StopHeartBeat() {
    // Cleared before the timer goes, so a firing already queued does nothing. The list is emptied
    // as well: an id left over would make the next run's first tick judge the silence instead of
    // sending a ping.
    m_State->Beating = false;
    TimerManager::Instance().UnregisterTimer(mHeartBeatTimerId);
    ClearHeartBeatFiredList();
}

void HeartBeat::Ping() {
    const std::string id = Id::GenerateShortGuid();
    // Listed before the ping is sent. An answer that came back before its id was listed would find
    // nothing to remove, and the id would then stay as unanswered.
    AddHeartBeatFiredId(id);
    WsChatMessage<std::string> ping;
    ping.Type = WsChatMessageType::Ping;
    ping.MessageId = id;
    ping.Content = "";
    WsChatManager::Instance().SendMessage(ping);
}

// Each tick either sends a ping or judges the one still open, so this timer does not pile up
// pings. With an interval of 15, a tick that finds an open ping and the last frame 10 seconds old
// (10000 against 15000) waits for the next tick; at 16 seconds it reports the connection lost. If
// no frame has ever come, the time is 0 and the first tick with an open ping reports the loss.
void HeartBeat::HeartBeatEventHandler() {
    // A firing that was queued before the heartbeat stopped finds it stopped.
    if (m_State->Paused || !m_State->Beating) {
        return;
    }
    if (GetFiredCount() > 0) {
        const int64_t now = CommonUtil::CurrentTimeMillis();
        // A clock set back would put the last answer in the future and hide a dead connection until it caught up: the
        // silence is counted from now instead.
        int64_t heard = mReceiveStanzaUtcTime.load();
        // A failed exchange loads the current value into heard, so a frame time stored meanwhile
        // by another thread is looked at again and not overwritten blindly.
        while (heard > now && !mReceiveStanzaUtcTime.compare_exchange_weak(heard, now)) {
        }
        // After a successful exchange heard still holds the future time. The minimum turns that
        // into a silence of 0 instead of a negative one.
        const auto silence = static_cast<double>(now - std::min(heard, now));
        // The interval is in seconds and the silence in milliseconds.
        if (silence > static_cast<double>(m_State->Interval) * 1000) {
            NYX_LOG("HeartBeatEventHandler. failed list is " + GetFiredIdsSnapshot());
            ConnectionMgr::Instance().HeartBeatFailed();
        }
        return;
    }
    NYX_LOG("=>HeartBeatEventHandler.");
    Ping();
}

void HeartBeat::AddHeartBeatFiredId(const std::string& id) {
    if (Base::IsBlank(id)) {
        return;
    }
    const std::lock_guard lock(m_State->FiredIdLock);
    if (std::ranges::find(m_State->FiredIds, id) == m_State->FiredIds.end()) {
        m_State->FiredIds.push_back(id);
    }
}

// With A and B open, an answer to B erases B and then clears A. The clearing locks FiredIdLock a
// second time on the same thread, which is why that mutex has to be recursive.
void HeartBeat::RemoveHeartBeatFiredId(const std::string& id) {
    if (Base::IsBlank(id)) {
        return;
    }
    const std::lock_guard lock(m_State->FiredIdLock);
    if (const auto found = std::ranges::find(m_State->FiredIds, id); found != m_State->FiredIds.end()) {
        m_State->FiredIds.erase(found);
    }
    // An answer to any ping shows the connection alive, so the older ones no longer count.
    if (!m_State->FiredIds.empty()) {
        ClearHeartBeatFiredList();
    }
}

// Hands out a copy, so the caller can walk it without the lock while pings come and go.
std::vector<std::string> HeartBeat::HeartBeatFiredIdList() const {
    const std::lock_guard lock(m_State->FiredIdLock);
    return m_State->FiredIds;
}

void HeartBeat::ClearHeartBeatFiredList() {
    const std::lock_guard lock(m_State->FiredIdLock);
    m_State->FiredIds.clear();
}

size_t HeartBeat::GetFiredCount() const {
    const std::lock_guard lock(m_State->FiredIdLock);
    return m_State->FiredIds.size();
}

std::string HeartBeat::GetFiredIdsSnapshot() const {
    const std::lock_guard lock(m_State->FiredIdLock);
    return Base::Join(",", m_State->FiredIds);
}

ConnectionMgr& ConnectionMgr::Instance() {
    static Base::Immortal<ConnectionMgr> s_Instance;
    return *s_Instance;
}

bool ConnectionMgr::IsOnline() const {
    const std::lock_guard lock(m_State->Lock);
    return m_State->IsOnline;
}

void ConnectionMgr::SetIsOnline(bool online) {
    const std::lock_guard lock(m_State->Lock);
    m_State->IsOnline = online;
}

bool ConnectionMgr::IsReconnecting() const {
    const std::lock_guard lock(m_State->Lock);
    return m_State->IsReconnecting;
}

// Leaves Quit and IsReconnecting as they are; a quit is lifted by Resume. The heartbeat period is
// in seconds, and a timer already running is not registered anew here.
void ConnectionMgr::Init(bool autoReconnect, int32_t heartbeat, int32_t /*longterm*/) {
    m_State->AutoReconnect = autoReconnect;
    m_State->TaskType = ReconnectType::None;
    m_State->ReconnectCount = 0;
    SetIsOnline(false);
    HeartBeat::Instance().SetHeartBeatInterval(static_cast<float>(heartbeat));
}

void ConnectionMgr::OnLoginSuccess(ReconnectType type) {
    NYX_LOG("ConnectionMgr OnLoginSuccess type={0}", ToString(type));
    if (m_State->Quit) {
        // A socket that opened just before the chat was quit must not bring back the heartbeat and the checks.
        NYX_LOG("ConnectionMgr OnLoginSuccess after the chat was quit, ignored");
        return;
    }
    m_State->TaskType = ReconnectType::None;
    m_State->ReconnectCount = 0;
    {
        const std::lock_guard lock(m_State->Lock);
        m_State->IsReconnecting = false;
        m_State->IsOnline = true;
    }
    HeartBeat::Instance().StartHeartBeat();
    // Takes the present network as the baseline for the check. Without it, a device whose network
    // changed before this login would look changed at the first tick, and the new connection would
    // be replaced for nothing.
    NyxThreadMgr::RunInMainThread(
        [this] { m_State->NetworkReachability = Engine::Application::NetworkReachability(); });
    StartNetCheck();
}

void ConnectionMgr::OnLoginStarted() {
    StopReconnect();
    // A retry whose firing is already queued finds a connect under way and leaves it be.
    const std::lock_guard lock(m_State->Lock);
    m_State->IsReconnecting = true;
}

void ConnectionMgr::OnLoginFail(ReconnectType type) {
    NYX_LOG("ConnectionMgr OnLoginFail type={0}", ToString(type));
    // Kept for the retry, which connects with the same type; the type also decides whether the
    // retries are counted.
    m_State->TaskType = type;
    {
        const std::lock_guard lock(m_State->Lock);
        // Has to be cleared before the retry fires, because Reconnect turns back while it is set.
        m_State->IsReconnecting = false;
        m_State->IsOnline = false;
    }
    // A login refused after its socket opened had started them: there is no connection left to watch, and a ping or a
    // check of it would report the same failure a second time.
    StopNetCheck();
    StopNetDoubleCheck();
    HeartBeat::Instance().StopHeartBeat();
    if (m_State->AutoReconnect && !m_State->Quit) {
        StartReconnect();
    }
}

void ConnectionMgr::ReconnectEventHandler() {
    // Makes the timer fire once per failure; the next failed login registers it again.
    StopReconnect();
    if (IsOnline()) {
        return;
    }
    NYX_LOG("ConnectionMgr ReconnectEventHandler type={0}", ToString(m_State->TaskType));
    // Only retries of type Login are counted. With a limit of 3, firings one to three reconnect
    // and the fourth gives up, leaving no timer behind. For other types the left side is false, so
    // the count stays put and retries go on until one succeeds or the chat is quit.
    if (m_State->TaskType == ReconnectType::Login && ++m_State->ReconnectCount > MaxReconnectSize) {
        return;
    }
    Reconnect(m_State->TaskType);
}

void ConnectionMgr::Reconnect(ReconnectType type) {
    if (m_State->Quit) {
        return;
    }
    bool reconnecting = false;
    {
        const std::lock_guard lock(m_State->Lock);
        reconnecting = m_State->IsReconnecting;
        // Test and set happen under one lock, so of two causes arriving together, such as a lost
        // heartbeat and a network change, one goes on and the other returns.
        if (!reconnecting) {
            m_State->IsReconnecting = true;
            m_State->IsOnline = false;
        }
    }
    NYX_LOG("ConnectionMgr Reconnect type={0} isReconnecting={1}", ToString(type), Bool(reconnecting));
    if (reconnecting) {
        return;
    }
    StopNetCheck();
    StopNetDoubleCheck();
    HeartBeat::Instance().StopHeartBeat();
    if (type == ReconnectType::HeartBeat || type == ReconnectType::DoubleNetCheck) {
        // A half-open socket still says it is online, and would have the connect report success on it for ever.
        WsChatManager::Instance().Transport().Disconnect();
    }
    WsChatManager::Instance().Connect(type, m_State->AutoReconnect, false);
}

void ConnectionMgr::HeartBeatFailed() {
    OnDisconnect();
}

void ConnectionMgr::OnDisconnect() {
    NYX_LOG("检测到网路连接已断开，尝试重新连接......");
    NyxThreadMgr::RunInMainThread([] { GlobalValues::chatClientHandler().OnDisconnect(); });
    Reconnect(ReconnectType::HeartBeat);
}

void ConnectionMgr::NetCheckEventHandler() {
    NyxThreadMgr::RunInMainThread([this] {
        try {
            const Engine::Reachability now = Engine::Application::NetworkReachability();
            if (now == m_State->NetworkReachability) {
                return;
            }
            // Stored before acting, so one change is acted on once. From LocalNetwork to None
            // starts the double check; back from None to LocalNetwork reconnects at once.
            m_State->NetworkReachability = now;
            if (Reachable(now)) {
                Reconnect(ReconnectType::NetCheck);
            } else {
                DoubleCheckInternet();
            }
        } catch (const std::exception&) { // The next tick looks again.
        }
    });
}

// Losing the network as the device reports it is not yet taken as a lost connection: an open ping,
// or a new one if there is none, has to go unanswered first.
void ConnectionMgr::DoubleCheckInternet() {
    if (HeartBeat::Instance().GetFiredCount() == 0) {
        HeartBeat::Instance().Ping();
    }
    StartNetDoubleCheck();
}

// Runs once a second. Ticks one to four leave an open ping waiting, and the fifth reconnects. An
// empty list ends the watch early, whether an answer emptied it or StopHeartBeat did.
void ConnectionMgr::NetDoubleCheckEventHandler() {
    try {
        ++m_State->NetDoubleCheckCount;
        if (HeartBeat::Instance().GetFiredCount() == 0) {
            StopNetDoubleCheck();
            return;
        }
        if (m_State->NetDoubleCheckCount < NET_DOUBLE_CHECK_MAX_COUNT) {
            return;
        }
        StopNetDoubleCheck();
        // Asked again, since an answer may have emptied the list after the look above.
        if (HeartBeat::Instance().GetFiredCount() > 0) {
            Reconnect(ReconnectType::DoubleNetCheck);
        }
    } catch (const std::exception&) {
        StopNetDoubleCheck();
    }
}

void ConnectionMgr::StartReconnect() {
    TimerManager::Instance().RegisterTimer(_reconnectTimerId, reconnectInterval, [this] { ReconnectEventHandler(); });
}

void ConnectionMgr::StopReconnect() {
    TimerManager::Instance().UnregisterTimer(_reconnectTimerId);
}

void ConnectionMgr::StartNetCheck() {
    TimerManager::Instance().RegisterTimer(_netCheckTimerId, netCheckInterval, [this] { NetCheckEventHandler(); });
}

void ConnectionMgr::StopNetCheck() {
    TimerManager::Instance().UnregisterTimer(_netCheckTimerId);
}

void ConnectionMgr::StartNetDoubleCheck() {
    TimerManager::Instance().RegisterTimer(_netDoubleCheckTimerId, netDoubleCheckInterval,
                                           [this] { NetDoubleCheckEventHandler(); });
}

void ConnectionMgr::StopNetDoubleCheck() {
    // StartNetDoubleCheck does not reset the count, so it is done here to give the next watch its
    // full five ticks.
    m_State->NetDoubleCheckCount = 0;
    TimerManager::Instance().UnregisterTimer(_netDoubleCheckTimerId);
}

void ConnectionMgr::Quit() {
    // Set first, so that a login outcome or a reconnect arriving during the steps below is already
    // turned away.
    m_State->Quit = true;
    WsChatManager::Instance().OnQuitChat();
    StopReconnect();
    StopNetCheck();
    StopNetDoubleCheck();
    HeartBeat::Instance().SetEnabled(false);
    HeartBeat::Instance().StopHeartBeat();
    // Locked after the calls above because this mutex is not recursive: IsOnline called from
    // inside one of them on this thread would deadlock.
    const std::lock_guard lock(m_State->Lock);
    m_State->IsOnline = false;
    m_State->IsReconnecting = false;
}

} // namespace NYX::Chat
