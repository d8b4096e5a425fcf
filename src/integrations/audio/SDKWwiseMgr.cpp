/*
 * Plays named sound events through the Wwise middleware and holds references to their banks while
 * they sound. Init reads the tables, creates the global object, hangs the listener on it, applies
 * the volumes and starts the recycling timer; until it has filled the event table, PlayEvent finds
 * nothing to play. PlayEvent takes a cookie from a pool, acquires the banks and posts the event
 * with the cookie as its context. OnEventCallback passes news on to the caller and, at the end,
 * lets ReleaseCookie give back banks and cookie. All of it shares one State.
 */
#include "integrations/audio/SDKWwiseMgr.h"

#include "app/device/PlatformUtil.h"
#include "base/io/Path.h"
#include "base/text/Strings.h"
#include "core/common/Scene.h"
#include "core/pools/Pool.h"
#include "core/threads/ThreadMgr.h"
#include "core/timers/TimerManager.h"
#include "integrations/audio/SoundBanks.h"
#include "integrations/audio/WwiseSettings.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "platform/engine/Preferences.h"
#include "platform/engine/SystemInfo.h"
#include "platform/vendors/Vendor.h"
#include "resources/facade/DataFormatter.h"
#include "sdk/core/runtime/RunState.h"

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace KVN {
namespace {

using Engine::Ref;
using Engine::SceneObject;
using Middleware = Vendors::Vendor<Vendors::SoundEngine>;

constexpr std::array<std::string_view, 2> BlackListedDevices{"OPPO OPPO R9s", "OnePlus ONEPLUS A3010"};
constexpr const char* WwiseGlobalPrefabName = "WwiseGlobal.prefab";
constexpr const char* InitBankName = "Init";
/// The attenuation of an event that has no position.
constexpr float NormalDurationValue = -1;
constexpr float AttenuationTolerance = 0.001f;
/// A sound volume up to this counts as muted.
constexpr int32_t PlayingVolumeThreshold = 1;

/// A volume that is kept in the preferences, and reaches the middleware as the parameter of the same name.
class Volume {
public:
    explicit Volume(const char* key) noexcept : m_Key(key) {}

    // Reads the preference once and answers from memory afterwards; a key that was never stored
    // gives 100.
    int32_t Get() {
        if (m_Value == Unread) {
            m_Value = Engine::Preferences::GetInt(m_Key, Default);
        }
        return m_Value;
    }

    void Set(int32_t value) {
        // A Set before any Get compares with the Unread mark, so it is written even if the
        // preference already holds that value.
        const bool changed = std::exchange(m_Value, value) != value;
        if (changed) {
            Engine::Preferences::SetInt(m_Key, value);
        }
        // Applied even when nothing changed, so setting 80 twice stores it once but sends it to
        // the middleware twice.
        Apply();
        if (changed) {
            Engine::Preferences::Save();
        }
    }

    void Apply() { SDKWwiseMgr::SetRTPCValue(m_Key, static_cast<float>(Get())); }

private:
    static constexpr int32_t Unread = -1;
    static constexpr int32_t Default = 100;

    const char* m_Key;
    int32_t m_Value = Unread;
};

/// What a posted event needs when it calls back. Its texts and its list keep their room from one use to the next.
struct EventCookie {
    // Emptied by ReleaseCookie, so a cookie waiting in the pool keeps nothing of the caller's
    // alive.
    CustomizeEventCallback Callback;
    uint32_t CallerFlags = 0;
    std::string EventName;
    // Borrowed, not copied: the string it points to has to outlive the play.
    const std::string* BankName = nullptr;
    Wwise::SoundBanks::References Banks;
    /// Its place among the state's playing cookies, given at its first play and kept for its life.
    size_t Slot = std::numeric_limits<size_t>::max();
};

struct State {
    Ref<SceneObject> Global;
    // The object that Listener hangs from. AttachListener sets it together with the parent, and
    // CanBeHeard measures distances from it.
    Ref<SceneObject> ListenerTarget;
    Ref<SceneObject> Listener;
    Volume Music{SDKWwiseMgr::MusicVolumePrefKey};
    Volume Sound{SDKWwiseMgr::SoundVolumePrefKey};
    Wwise::EventTable Events;
    Wwise::SoundBanks Banks;
    Utility::ObjectPool<EventCookie> Cookies;
    /// Each cookie's slot holds it while its event plays and only the middleware knows it. Held here rather than by
    /// the cookie itself, so that a state made afresh lets them go with it; a slot per cookie, so that a play allocates
    /// nothing.
    std::vector<std::shared_ptr<EventCookie>> Playing;
    TimerManager::Handle RecyclingTimer;
};

State& GetState() {
    static NYX::RunState<State> s_State;
    return *s_State;
}

// Turns backslashes into slashes in both parts before joining them.
std::string JoinPath(std::string_view folder, std::string_view name) {
    const std::string path = Base::Replace(folder, "\\", "/");
    return Base::Path::Combine(path, Base::Replace(name, "\\", "/"));
}

const char* PlatformFolder() {
    switch (Engine::Application::Platform()) {
    case Engine::PlatformKind::MacOS:
        return "Mac";
    case Engine::PlatformKind::Windows:
        return "Windows";
    case Engine::PlatformKind::IOS:
        return "iOS";
    // Any platform not named above reads the Android folder.
    default:
        return "Android";
    }
}

template <class Table>
Table ReadManifest(const std::string& folder, std::string_view name, std::string_view description) {
    const std::string path = Base::Format("{0}/{1}.bytes", folder, name);
    const std::shared_ptr<Table> table = DataFormatter::Deserialize<Table>(path);
    // Throwing here ends Init, so it never goes on with a table that could not be read.
    if (!table) {
        throw Base::InvalidDataException(Base::Format("{0} is not a table of {1}.", path, description));
    }
    KVN_LOG_IN("Init", "Read {0}: {1}", description, path);
    return std::move(*table);
}

void TerminateSoundEngine() {
    Middleware::Get()->Terminate();
}

void CreateGlobalObject(const std::string& path) {
    State& state = GetState();
    // In the editor, or when the prefab is missing, Global stays empty and the last check of this
    // method throws.
    if (!Engine::Application::IsEditor() && ResourceMgr::Exists(path)) {
        state.Global = ResourceMgr::LoadGameObject(path);
    }
    KVN_LOG_IN("Init", "WwiseABPath:" + path);
    if (state.Global) {
        // A name such as "WwiseGlobal(Clone)" becomes "WwiseGlobalSet".
        state.Global->SetName(Base::Replace(state.Global->Name(), "(Clone)", "Set"));
        state.Global->GetTransform()->SetLocalPosition(Engine::Vector3(0));
        SDKWwiseMgr::AddComponent(state.Global, AkWwiseComponent::AkGameObj);
        state.Global->KeepAcrossScenes();
    }
    PlatformUtil::OnQuitGame.AddOnce(&TerminateSoundEngine);
    // Wwise needs its Init bank before any other, so it is loaded here, ahead of the first event.
    state.Banks.LoadForGood(InitBankName);
    // Checked last, so the quit handler and the Init bank are already in place when it throws.
    // Global is then still empty, and another Init tries again.
    if (!state.Global) {
        throw Base::FileNotFoundException("The global sound object could not be loaded from " + path);
    }
}

// Makes the listener on first use and afterwards only moves it, so that one listener serves
// whatever object is the target.
void AttachListener(SceneObject& target) {
    State& state = GetState();
    if (!state.Listener) {
        state.Listener = SceneObject::Create("AudioListenerGameObject");
        SDKWwiseMgr::AddComponent(state.Listener, AkWwiseComponent::AkAudioListener);
        state.Listener->KeepAcrossScenes();
    }
    state.ListenerTarget = &target;
    state.Listener->GetTransform()->SetParent(target.GetTransform());
    // Comes after SetParent, so that the reset applies to the listener under its new parent.
    Common::ResetTransform(state.Listener->GetTransform());
}

void OnRecycling() {
    State& state = GetState();
    // Takes one idle cookie out of the pool and drops it, so after a burst of sounds the pool
    // shrinks by one cookie a tick. The count is checked first because an empty pool has nothing
    // to shed.
    if (state.Cookies.CountInactive() > 0) {
        static_cast<void>(state.Cookies.Get());
    }
    state.Banks.Recycle();
}

void BeginBankRecycling() {
    TimerManager::Handle& timer = GetState().RecyclingTimer;
    // Init may run more than once; without this the earlier timer would tick on beside the new
    // one.
    if (timer) {
        timer->Destroy();
    }
    timer = TimerManager::Tick(TimerManager::Inf, Wwise::SoundBanks::RecyclingInterval, KVN_NAMED(&OnRecycling));
}

SceneObject* LiveOrNull(SceneObject* object) {
    return object && object->IsAlive() ? object : nullptr;
}

// The global object stands in for one that is null or no longer alive. The answer can still be
// null before Init has created it.
SceneObject* NormalObject(SceneObject* object) {
    return LiveOrNull(object) ? object : GetState().Global.Get();
}

/// Null, with the reason logged, for an event that may not be played.
const EventInfo* FindPlayableEvent(const std::string& name) {
    // The thread is checked before the event table is touched, since the shared state has no lock.
    if (!ThreadMgr::IsMainThread()) {
        D::Error("Can not play event '{0}' on non-main thread.", name);
    } else if (name.empty()) {
        D::Error("Empty event name");
    } else if (name.starts_with("Stop")) {
        // Matches the start of the name, with case: "Stop_rossi_foot" is refused here even if the
        // table lists it.
        D::Error("Use StopEvent instead of PlayEvent to stop event: " + name);
    } else if (const EventInfo* info = GetState().Events.Find(name)) {
        return info;
    } else {
        D::Error("Sound bank of event '{0}' not found.", name);
    }
    return nullptr;
}

bool IsPositional(const EventInfo& info) {
    // An attenuation of -1.0005 lies within the tolerance of -1 and counts as having no position;
    // 20 is 21 away and counts as positional. Written as a negated comparison, it also makes NaN
    // positional.
    return !(std::abs(info.maxAttenuation - NormalDurationValue) <= AttenuationTolerance);
}

bool CanBeHeard(const EventInfo& info, const SceneObject* source) {
    // Without a live source there is no place to measure from, so only an event without a position
    // may play.
    if (!source) {
        return !IsPositional(info);
    }
    const Ref<SceneObject> listener = GetState().ListenerTarget;
    // The limit itself is out of range: with an attenuation of 20, a source 19.9 away is played
    // and one 20 away is not. With no listener target there is nothing to measure against, and the
    // event plays.
    return info.maxAttenuation < 0 || !listener ||
           glm::distance(listener->GetTransform()->Position(), source->GetTransform()->Position()) <
               info.maxAttenuation;
}

// Ends a play: gives back its banks, drops the callback and hands the cookie from its slot to the
// pool. Called when the event ends or when the middleware refuses to start it.
void ReleaseCookie(EventCookie& cookie) {
    State& state = GetState();
    state.Banks.Release(cookie.Banks);
    cookie.Callback = nullptr;
    // A cookie that has no slot yet carries the largest size_t, which fails this test.
    if (cookie.Slot < state.Playing.size()) {
        state.Cookies.Release(std::move(state.Playing[cookie.Slot]));
    }
}

void OnEventCallback(void* context, uint32_t kind, const Vendors::AudioCallbackInfo& info) {
    EventCookie& cookie = *static_cast<EventCookie*>(context);
    const bool isEnd = kind == AkEndOfEvent;
    // PlayEvent asks the middleware for the end in any case, so the caller's own flags decide
    // whether it hears of it. With AkMarker alone (4) the event is posted with 5: markers reach
    // the callback, while the end only releases the cookie.
    if (cookie.Callback && (!isEnd || (cookie.CallerFlags & AkEndOfEvent))) {
        // A copy of the callback, and a hold on the cookie: stopping the event from inside it releases both.
        const auto& playing = GetState().Playing;
        const std::shared_ptr<EventCookie> pinned = cookie.Slot < playing.size() ? playing[cookie.Slot] : nullptr;
        // The end is the last news of a play, so the callback can be moved out; other kinds may
        // come again and need it left in place.
        const auto callback = isEnd ? std::move(cookie.Callback) : cookie.Callback;
        Engine::LogExceptions(
            [&] { callback(static_cast<CustomizeAkCallbackType>(kind), cookie.EventName, *cookie.BankName, info); });
    }
    if (isEnd) {
        ReleaseCookie(cookie);
    }
}

} // namespace

Base::Task<> SDKWwiseMgr::Init(bool debugMode) {
    // On these models nothing is set up. The event table stays empty, so PlayEvent logs that the
    // event was not found and plays nothing.
    if (std::ranges::count(BlackListedDevices, Engine::SystemInfo::Get().DeviceModel) != 0) {
        co_return;
    }
    KVN_LOG("Wwise init, debugMode: {0}", debugMode);
    State& state = GetState();
    const std::string root = GetRootPath();
    const std::string folder = JoinPath(root, PlatformFolder());
    // The folder and the tables are set before CreateGlobalObject loads the first bank.
    state.Banks.SetFolder(folder, debugMode);
    state.Events = ReadManifest<Wwise::EventTable>(folder, "soundBankEvents", "sound bank events");
    state.Banks.SetLanguageBanks(
        ReadManifest<Wwise::LanguageBankTable>(folder, "multilingualSoundBankDics", "multilingual sound banks"));
    state.Banks.SetDependencies(
        ReadManifest<Wwise::DependencyTable>(folder, "dependenceBank", "sound bank dependencies"));
    // A repeated Init reads the tables again but keeps the global object it already has.
    if (!state.Global) {
        CreateGlobalObject(JoinPath(root, WwiseGlobalPrefabName));
    }
    // The dereference is sound because CreateGlobalObject throws rather than leave Global empty.
    AttachListener(*state.Global);
    state.Music.Apply();
    state.Sound.Apply();
    BeginBankRecycling();
}

std::string SDKWwiseMgr::GetRootPath() {
    const auto settings = Settings::ProjectSettings::Get<::SDK::Wwise::WwiseSettings>();
    if (!settings) {
        throw Base::InvalidOperationException("There are no WwiseSettings to say where the audio lies.");
    }
    // Without a version the root is returned just as the settings spell it; Init passes it through
    // JoinPath, which evens out the slashes.
    return settings->audioVersion.empty() ? settings->audioRootPath
                                          : JoinPath(settings->audioRootPath, settings->audioVersion);
}

Ref<SceneObject> SDKWwiseMgr::WwiseGlobal() {
    return GetState().Global;
}

void SDKWwiseMgr::PlayEvent(const std::string& eventName, SceneObject* gameObject, CustomizeEventCallback cb,
                            uint32_t flags, bool forcePlay) {
    const EventInfo* info = FindPlayableEvent(eventName);
    // These refusals come before a cookie or a bank is taken, so there is nothing to undo, and cb
    // is dropped without being called. forcePlay lifts only the volume check, not the one for
    // distance: at volume 1 an unforced event is refused, at 2 it plays.
    if (!info || !CanBeHeard(*info, LiveOrNull(gameObject)) ||
        (!forcePlay && GetSoundVolume() <= PlayingVolumeThreshold)) {
        return;
    }
    State& state = GetState();
    const auto middleware = Middleware::Get();
    const std::shared_ptr<EventCookie> cookie = state.Cookies.Get();
    cookie->BankName = &state.Banks.TryGetMultilingualBankName(info->bankName);
    if (!state.Banks.Acquire(*cookie->BankName, cookie->Banks)) {
        // The cookie is not in a slot yet, so it goes straight back to the pool and not through
        // ReleaseCookie.
        state.Cookies.Release(cookie);
        return;
    }
    if (EnableWwiseLog) {
        KVN_LOG("Play event, eventName: {0}, gameObject: {1}, is3DSound: {2}", eventName,
                LiveOrNull(gameObject) ? gameObject->Name() : "", IsPositional(*info));
    }
    cookie->Callback = std::move(cb);
    cookie->CallerFlags = flags;
    cookie->EventName = eventName;
    // First play of this cookie: with two slots in the list it gets slot 2, and reuses it for each
    // later play.
    if (cookie->Slot == std::numeric_limits<size_t>::max()) {
        cookie->Slot = state.Playing.size();
        state.Playing.emplace_back();
    }
    // Has to precede the post: the middleware gets a bare pointer, and this entry is what keeps
    // the cookie alive after the method returns.
    state.Playing[cookie->Slot] = cookie;
    // The end is always asked for, since it is what gives the banks back.
    const uint32_t playingId =
        middleware->PostEvent(eventName, NormalObject(gameObject), flags | AkEndOfEvent, OnEventCallback, cookie.get());
    // An event that did not start brings no end callback, so its banks and cookie are given back
    // here.
    if (playingId == Vendors::SoundEngine::InvalidPlayingId) {
        ReleaseCookie(*cookie);
    }
}

void SDKWwiseMgr::StopEvent(const std::string& eventName, SceneObject* gameObject) {
    // Stopping means posting another event, one that is authored to stop the sound. The name is
    // not looked up in the table and no bank is acquired. The fallback to the global object
    // matches PlayEvent, so a sound started without an object is addressed on the same one.
    Middleware::Get()->PostEvent(eventName, NormalObject(gameObject));
}

void SDKWwiseMgr::StopAll() {
    Middleware::Get()->StopAll();
}

void SDKWwiseMgr::StopAll(SceneObject* gameObject) {
    // A null or dead object is handed over as null, and the dereference below relies on the answer
    // being false for it. There is no fallback to the global object here; StopWwiseGlobalAudio
    // covers that.
    if (const auto middleware = Middleware::Get(); middleware->IsObjectRegistered(LiveOrNull(gameObject))) {
        middleware->StopAll(*gameObject);
    }
}

void SDKWwiseMgr::StopWwiseGlobalAudio() {
    StopAll(WwiseGlobal());
}

void SDKWwiseMgr::SetState(const std::string& stateGroup, const std::string& state) {
    Middleware::Get()->SetState(stateGroup, state);
}

void SDKWwiseMgr::SetSwitch(const std::string& switchGroup, const std::string& switchState, SceneObject* gameObject) {
    Middleware::Get()->SetSwitch(switchGroup, switchState, gameObject);
}

void SDKWwiseMgr::SetRTPCValue(const std::string& name, float value) {
    // The null is passed on as it is, not replaced by the global object as StopEvent does.
    SetRTPCValue(name, value, nullptr);
}

void SDKWwiseMgr::SetRTPCValue(const std::string& name, float value, SceneObject* gameObject) {
    Middleware::Get()->SetParameter(name, value, gameObject);
}

void SDKWwiseMgr::SetCurrentLanguage(const std::string& language) {
    Middleware::Get()->SetCurrentLanguage(language);
}

void SDKWwiseMgr::SetBasePath(const std::string& newPath) {
    Middleware::Get()->SetBasePath(newPath);
}

void SDKWwiseMgr::AddBasePath(const std::string& newPath) {
    Middleware::Get()->AddBasePath(newPath);
}

void SDKWwiseMgr::SetMusicVolume(int32_t volume) {
    GetState().Music.Set(volume);
}

int32_t SDKWwiseMgr::GetMusicVolume() {
    return GetState().Music.Get();
}

void SDKWwiseMgr::SetSoundVolume(int32_t volume) {
    GetState().Sound.Set(volume);
}

int32_t SDKWwiseMgr::GetSoundVolume() {
    return GetState().Sound.Get();
}

void SDKWwiseMgr::SwitchAkAudioListener(SceneObject* gameObject) {
    // Null or a dead object brings the listener back to the global object. A target that already
    // has it is left alone, which saves moving it again.
    if (SceneObject* target = NormalObject(gameObject); target && GetState().ListenerTarget != target) {
        AttachListener(*target);
    }
}

Ref<Engine::Component> SDKWwiseMgr::AddComponent(SceneObject* gameObject, AkWwiseComponent componentType) {
    // The object must exist: unlike RemoveComponent, this does not check it. Asking twice for the
    // same kind gives the component already there.
    const Ref object(gameObject);
    switch (componentType) {
    case AkWwiseComponent::AkGameObj:
        return object->GetOrAddComponent<Vendors::SoundObject>();
    case AkWwiseComponent::AkAudioListener:
        return object->GetOrAddComponent<Vendors::SoundListener>();
    }
    return nullptr;
}

bool SDKWwiseMgr::RemoveComponent(SceneObject* gameObject, AkWwiseComponent componentType) {
    if (!LiveOrNull(gameObject)) {
        return false;
    }
    Ref<Engine::Component> component;
    if (componentType == AkWwiseComponent::AkGameObj) {
        component = gameObject->GetComponent<Vendors::SoundObject>();
    } else if (componentType == AkWwiseComponent::AkAudioListener) {
        component = gameObject->GetComponent<Vendors::SoundListener>();
    }
    // Noted before Destroy, so that the answer does not depend on what the Ref says of a destroyed
    // component.
    const bool found = static_cast<bool>(component);
    Engine::Destroy(component);
    return found;
}

void SDKWwiseMgr::PinBank(const std::string& bankName) {
    GetState().Banks.Pin(bankName);
}

void SDKWwiseMgr::UnpinBank(const std::string& bankName) {
    GetState().Banks.Unpin(bankName);
}

void SDKWwiseMgr::LoadBank(const std::string& bankName) {
    // Pinned before it is loaded, so the bank is already marked as one to keep when it arrives.
    PinBank(bankName);
    GetState().Banks.ForgetReferences(bankName);
    GetState().Banks.LoadBankByName(bankName);
}

void SDKWwiseMgr::UnloadBank(const std::string& bankName) {
    // Undoes the pin that LoadBank set, then drops the references counted for the bank, whoever
    // took them.
    UnpinBank(bankName);
    GetState().Banks.ForgetReferences(bankName);
}

void SDKWwiseMgr::ClearBanks() {
    GetState().Banks.Clear();
}

} // namespace KVN
