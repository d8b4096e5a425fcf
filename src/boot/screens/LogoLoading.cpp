/*
 * Shows the logo loading screen: its progress bar, login lights, background and version text.
 * LoginUIProxy events arrive at static handlers, most of which call Prepare to find or load the
 * parts and then work on the one screen held in State. A frame update moves the bar towards its
 * target, while two timers hide the screen and free it later. A new show cancels both timers, so a
 * screen in use is not taken away. Any handler may find no screen when its prefab cannot be
 * loaded.
 */
#include "boot/screens/LogoLoading.h"

#include "app/config/GameConfig.h"
#include "base/Immortal.h"
#include "base/text/Format.h"
#include "boot/application/AppInfos.h"
#include "boot/application/GameApp.h"
#include "boot/controller/GameBoot.h"
#include "boot/screens/Children.h"
#include "boot/screens/LogoBackground.h"
#include "boot/screens/LogoMessage.h"
#include "core/log/D.h"
#include "core/scene/GameObjectExtensions.h"
#include "core/update/FrameUpdateRegistry.h"
#include "integrations/analytics/SDKStatistics.h"
#include "integrations/hub/CustomerService.h"
#include "integrations/hub/SDKHandler.h"
#include "platform/engine/assets/Asset.h"
#include "platform/render/Camera.h"
#include "platform/ui/canvas/Canvas.h"
#include "platform/ui/controls/Slider.h"
#include "platform/ui/text/Text.h"
#include "resources/facade/ResourceMgr.h"
#include "ui/widgets/events/EventTriggerListener.h"

#include <algorithm>
#include <map>

namespace KVN {

using Boot::ChildAt;
using Boot::ComponentAt;
using GameObjectExtensions::TrySetActive;
using ::UI::LoginProgress;
using ::UI::LoginUIProxy;
using Object = LogoLoading::Object;

namespace {

constexpr double ReleaseDelay = 1;
// The last step has the value 4, so each step is worth 25 percent.
constexpr float PercentPerStep = 100.0f / static_cast<int>(LoginProgress::GameServerLoginSucceed);

// Kept outside the class's instance, since the parts can be loaded before a screen exists. The
// transparent comparator lets Prepare look up a string_view without building a string.
struct State {
    std::shared_ptr<LogoLoading> Instance;
    /// The parts loaded here, as opposed to those of the boot scene.
    std::map<std::string, Object, std::less<>> LogoParts;
};

State& GetState() {
    static Base::Immortal<State> s_State;
    return *s_State;
}

void ShowRepairButton(bool show) {
    if (const auto boot = GameBoot::Instance()) {
        boot->SetFixAssetButtonActive(show);
    }
}

void Cancel(TimerManager::Handle& timer) {
    if (timer) {
        std::exchange(timer, nullptr)->Destroy();
    }
}

void OnClick(Engine::Ref<EventTriggerListener> listener, UIEvent::Handler handler) {
    if (listener) {
        listener->onClick().AddOnce(std::move(handler));
    }
}

void SwitchAccount(Object, Engine::PointerEventData&) {
    if (const auto statistics = SDKHandler::Statistics()) {
        statistics->TraceUserClick("UILoginSwitchAccount", {}, {}, {});
    }
    GameApp::I().LogoutAccount(true);
}

} // namespace

// The bar glides forward but never backward: for a lower target the elapsed time starts at the
// full duration, so Value gives the target at once. From 80 to 25 it reads 25 immediately; from 25
// to 75 it starts at 25 and reads 50 halfway through.
void LogoLoading::TweenInfo::Set(float start, float target) noexcept {
    m_StartValue = start;
    m_TargetValue = target;
    m_ElapsedTime = target < start ? m_Duration : 0;
}

float LogoLoading::TweenInfo::Percentage() const noexcept {
    return std::clamp(m_ElapsedTime / m_Duration, 0.0f, 1.0f);
}

float LogoLoading::TweenInfo::Value() const noexcept {
    return m_StartValue + (m_TargetValue - m_StartValue) * Percentage();
}

std::shared_ptr<LogoLoading> LogoLoading::I() {
    return GetState().Instance;
}

std::string LogoLoading::LogoLoadingRoot() {
    return KVNConfig::GameConfig::ResRootNew() + "Loading/Prefab";
}

// AddOnce keeps a repeated Init from binding a handler twice.
void LogoLoading::Init() {
    LoginUIProxy::OnShowProgress.AddOnce(&ShowLoading);
    LoginUIProxy::OnHideProgress.AddOnce(&HideLoading);
    LoginUIProxy::IsHideProgress.AddOnce(&IsProgressNone);
    LoginUIProxy::OnRefreshBackground.AddOnce(&RefreshBackground);
    LoginUIProxy::ToggleNetworkErrorMark.AddOnce(&ToggleNetworkErrorMark);
    LoginUIProxy::SyncLoginProgress.AddOnce(static_cast<void (*)(LoginProgress)>(&SetNetProgress));
}

// Forgets the screen and the loaded parts without destroying their objects. The update and both
// timers refer to the screen, so they have to go before its last reference does.
void LogoLoading::StartAfresh() {
    State& state = GetState();
    if (const auto screen = std::exchange(state.Instance, nullptr)) {
        FrameUpdateRegistry::UnregisterUpdate(screen.get());
        Cancel(screen->m_HideTimer);
        Cancel(screen->m_ReleaseTimer);
    }
    state.LogoParts.clear();
}

// Looks for the part among those loaded here, then in the boot scene, and loads its prefab last. A
// part of the scene is returned without being recorded in LogoParts, which is how ReleaseNow tells
// the two kinds apart. Gives null when the load fails.
Object LogoLoading::Prepare(std::string_view partName) {
    auto& parts = GetState().LogoParts;
    // An entry whose object is gone does not count, and the part is looked up afresh.
    if (const auto found = parts.find(partName); found != parts.end() && found->second) {
        return found->second;
    }
    const Object root = Boot::BootRoot();
    if (const Object inScene = ChildAt(root, partName); inScene && inScene != root) {
        return inScene;
    }
    const std::string name(partName);
    const std::string path = LogoLoadingRoot() + "/" + name + ".prefab";
    const Object part = ResourceMgr::Load<Engine::SceneObject>(ResourceMgr::GetOwner(name), path);
    if (!part) {
        D::Error("Failed to load logo part: {0}", path);
        return nullptr;
    }
    // The object takes the part's plain name, so that a later search below the root can find it by
    // that name.
    part->SetName(name);
    if (root) {
        part->GetTransform()->SetParent(root->GetTransform());
    }
    return parts[name] = part;
}

void LogoLoading::Prepare() {
    if (I()) {
        return;
    }
    const Object object = Prepare(LogoPartLoading);
    if (!object) {
        D::Error("Failed to load LogoLoading");
        return;
    }
    // The screen must belong to a shared_ptr before Attach, which calls shared_from_this.
    const auto screen = std::make_shared<LogoLoading>();
    screen->Attach(object);
    screen->m_Background = Prepare(LogoPartBackground);
    // Loaded ahead of need; its result is not used here.
    Prepare(LogoPartMessageBox);

    const auto canvas = object->GetComponent<Engine::Canvas>();
    const Object camera = Engine::SceneObject::Find("Logo/UICamera");
    if (canvas && camera) {
        canvas->SetWorldCamera(camera->GetComponent<Engine::Camera>());
    }
}

// Makes this the current screen, destroying the objects of a previous one. The order matters:
// controls are found before anything sets them, and the instance is published before
// SetNetProgress, whose own call to Prepare would otherwise build a second screen.
void LogoLoading::Attach(Object object) {
    if (const auto previous = I(); previous && previous.get() != this) {
        previous->Destroy();
    }
    m_GameObject = object;
    FindControls();
    // No real step has the value -1, so the first one applied counts as a change even when it is
    // 0, and the lights are put out.
    m_NetProgress = -1;
    GetState().Instance = shared_from_this();
    SetNetProgress(LoginProgress::None);
    SetDomesticEditionOnlyObjectsActive(AppInfos::IsDomesticEdition);
    BindClicks();
    HideSwitchAccountFromInvaders();
    FrameUpdateRegistry::RegisterUpdate(this, {this, &LogoLoading::Update});
}

// Controls the layout leaves out stay null, so the methods that use them have to cope with that.
// The lights are numbered from 1 in the layout: index 0 is "Status_1".
void LogoLoading::FindControls() {
    for (size_t i = 0; i < m_NetProgressMarks.size(); ++i) {
        m_NetProgressMarks[i] =
            ChildAt(m_GameObject, Base::Format("Bottom/Other/NetworkStatus/Status_{0}/Light", i + 1));
    }
    m_Slider = ComponentAt<Engine::Slider>(m_GameObject, "Bottom/Other/Slider");
    m_Label = ComponentAt<Engine::Text>(m_GameObject, "Bottom/Other/Label");
    m_NetworkErrorMark = ChildAt(m_GameObject, "Disconnected");
    m_DomesticEditionOnlyObjects = {ChildAt(m_GameObject, "Bottom/TxtInfo"), ChildAt(m_GameObject, "Hint")};
    m_AgeHintMessage = ChildAt(m_GameObject, "HintBox");
    loginAccountListener = ComponentAt<EventTriggerListener>(m_GameObject, "Side/Buttons/BtnTopRight");
    m_VersionText = ComponentAt<Engine::Text>(m_GameObject, "Side/Version");
}

void LogoLoading::BindClicks() {
    OnClick(ComponentAt<EventTriggerListener>(m_GameObject, "Hint/BtnHint"),
            {this, [this](Object, Engine::PointerEventData&) { TrySetActive(m_AgeHintMessage, true); }});
    OnClick(ComponentAt<EventTriggerListener>(m_GameObject, "Side/Buttons/BtnService"),
            [](Object, Engine::PointerEventData&) { CustomerServices::Instance().ShowFaqs(0); });
    OnClick(loginAccountListener, &SwitchAccount);
}

void LogoLoading::Update(float deltaTime) {
    m_TweenInfo.Advance(deltaTime);
    // The slider is written only when the value has really moved, which spares it needless changes
    // once the tween has ended.
    if (m_Slider && !Engine::Math::Approximately(m_Slider->Value(), m_TweenInfo.Value())) {
        m_Slider->SetValue(m_TweenInfo.Value());
    }
    // Repeated each frame, so the button is hidden again if it was activated, or if the player
    // became an invader, after Attach.
    HideSwitchAccountFromInvaders();
}

void LogoLoading::HideSwitchAccountFromInvaders() {
    if (LogoMessage::LogoMessage::GetIsZvzInvader() && loginAccountListener) {
        loginAccountListener->GetSceneObject()->SetActive(false);
    }
}

// During a reconnect the screen stays as it is. Otherwise this builds the screen if needed, calls
// off a pending hide or release, and only then fills it in.
void LogoLoading::ShowLoading(float progress, std::string_view label, std::string_view backgroundName) {
    if (GameApp::I().Reconnecting()) {
        return;
    }
    Prepare();
    ShowRepairButton(true);
    const auto screen = I();
    if (!screen) {
        return;
    }
    // Both timers may be running from an earlier HideLoading with a delay or with destroy set.
    // Left alone, they would hide or destroy the screen just shown.
    Cancel(screen->m_HideTimer);
    Cancel(screen->m_ReleaseTimer);
    // LoginUIProxy names its default background generically; here it is translated to the part
    // that carries it. Other names are taken as part names directly.
    screen->SwitchBackground(backgroundName == LoginUIProxy::DefaultBackground ? LogoPartBackground : backgroundName);
    TrySetActive(screen->m_GameObject, true);
    screen->SetLabel(label);
    screen->SetProgress(progress);
    screen->SetVersion();
}

// If the new part cannot be loaded, the old one is hidden all the same and m_Background becomes
// null.
void LogoLoading::SwitchBackground(std::string_view name) {
    if (const Object part = Prepare(name); part != m_Background) {
        TrySetActive(m_Background, false);
        m_Background = part;
        const auto behind = ComponentAt<Engine::Canvas>(part);
        const auto front = ComponentAt<Engine::Canvas>(m_GameObject);
        if (behind && front) {
            // Places the background's canvas directly behind the screen: with the screen at order
            // 10 it gets 9.
            behind->SetSortingOrder(front->SortingOrder() - 1);
        }
    }
    TrySetActive(m_Background, true);
    // Activating the part does not settle whether its picture shows; Refresh decides that by the
    // video's flag.
    RefreshBackground();
}

void LogoLoading::ShowBackground() {
    Prepare(LogoPartBackground);
}

void LogoLoading::RefreshBackground() {
    const auto screen = I();
    if (const auto background = screen ? ComponentAt<LogoBackground>(screen->m_Background) : nullptr) {
        background->Refresh();
    }
}

void LogoLoading::SetLabel(std::string_view text) {
    if (m_Label) {
        m_Label->SetText(std::string(text));
    }
}

// Starts a new tween from where the bar stands now, so a target set in mid-movement causes no jump
// forward. The target is held within the slider's range: with a maximum of 100, 120 becomes 100.
void LogoLoading::SetProgress(float progress) {
    if (!m_Slider) {
        return;
    }
    m_TweenInfo.Set(m_Slider->Value(), std::max(m_Slider->MinValue(), std::min(progress, m_Slider->MaxValue())));
    m_Slider->GetSceneObject()->SetActive(true);
}

std::string LogoLoading::GetResBuildRevision() {
    return AppInfos::CachedHotfixVersion();
}

// Version "1.2", build "34" and revision "567" give "App: 1.2.34 Res: 567"; an empty build leaves
// out its dot as well. The revision is remembered only once written, so later calls skip the work
// until it changes.
void LogoLoading::SetVersion() {
    std::string revision = GetResBuildRevision();
    if (revision == m_ResVersion || !m_VersionText) {
        return;
    }
    const std::string build = AppInfos::BuildVersion.empty() ? "" : "." + AppInfos::BuildVersion;
    m_VersionText->SetText("App: " + AppInfos::Version() + build + " Res: " + revision);
    m_ResVersion = std::move(revision);
}

void LogoLoading::SetDomesticEditionOnlyObjectsActive(bool active) {
    for (const Object& object : m_DomesticEditionOnlyObjects) {
        TrySetActive(object, active);
    }
}

// No screen counts as no progress. A m_NetProgress of -1, before any step has been applied, does
// not.
bool LogoLoading::IsProgressNone() {
    const auto screen = I();
    return !screen || screen->m_NetProgress == 0;
}

void LogoLoading::ToggleNetworkErrorMark(bool show) {
    Prepare();
    if (const auto screen = I()) {
        TrySetActive(screen->m_NetworkErrorMark, show);
    }
}

// Also builds the screen for None, but does not show it then. Other steps light the marks and move
// the bar: GatewayConnected is step 2, so two lights and 50 percent.
void LogoLoading::SetNetProgress(LoginProgress progress) {
    if (GameApp::I().Reconnecting()) {
        return;
    }
    Prepare();
    const auto screen = I();
    if (!screen) {
        return;
    }
    const int step = static_cast<int>(progress);
    screen->SetNetProgress(step);
    if (progress != LoginProgress::None) {
        ShowLoading(static_cast<float>(step) * PercentPerStep);
    }
}

void LogoLoading::SetNetProgress(int count) {
    count = std::clamp(count, 0, static_cast<int>(m_NetProgressMarks.size()));
    // An unchanged count returns early and leaves the lights untouched.
    if (std::exchange(m_NetProgress, count) == count) {
        return;
    }
    for (const Object& light : m_NetProgressMarks) {
        // The count drops by one with each light: for 2 the comparisons see 2, 1, 0, -1, so the
        // first two are lit and the others put out.
        TrySetActive(light, count-- > 0);
    }
}

// Hiding keeps the objects for a quick return; destroy additionally starts the countdown that
// frees them. The lights go out immediately, even when the hide is delayed.
void LogoLoading::HideLoading(bool destroy, float delayHideTime) {
    const auto screen = I();
    if (!screen) {
        return;
    }
    ShowRepairButton(false);
    SetNetProgress(LoginProgress::None);
    Cancel(screen->m_HideTimer);
    if (delayHideTime > 0) {
        screen->m_HideTimer = TimerManager::CountDown(delayHideTime, KVN_NAMED(screen.get(), &LogoLoading::Hide));
    } else {
        screen->Hide();
    }
    if (destroy) {
        screen->Release();
    }
}

void LogoLoading::Hide() {
    TrySetActive(m_Background, false);
    TrySetActive(m_GameObject, false);
}

// Ends the frame update before the object goes, so Update does not run on a destroyed screen. It
// does not clear State's instance; Attach replaces that and ReleaseNow resets it.
void LogoLoading::Destroy() {
    FrameUpdateRegistry::UnregisterUpdate(this);
    Cancel(m_HideTimer);
    m_NetProgress = -1;
    Engine::DestroyImmediate(m_GameObject.Get());
}

// Frees the screen after ReleaseDelay instead of at once, so a ShowLoading in between can keep it.
// A repeated call starts the countdown again.
void LogoLoading::Release() {
    Cancel(m_ReleaseTimer);
    m_ReleaseTimer = TimerManager::CountDown(ReleaseDelay, KVN_NAMED(this, &LogoLoading::ReleaseNow));
}

// The parts go at once: a show later in this frame would find one that only waits for its end.
void LogoLoading::ReleaseNow() {
    if (!m_GameObject) {
        return;
    }
    Engine::DestroyImmediate(std::exchange(m_Background, nullptr).Get());
    Destroy();
    State& state = GetState();
    // This may drop the last reference to the screen itself, so the code below works on the state
    // and must not touch members.
    state.Instance.reset();
    for (const auto& [name, part] : std::exchange(state.LogoParts, {})) {
        // The message box outlives the screen. Its entry goes with the map, but where it was
        // attached to the boot root the next Prepare finds it there. For the other parts the owner
        // that Prepare loaded them with is destroyed too, which has to happen before unused assets
        // are unloaded for their assets to count as unused.
        if (name != LogoPartMessageBox) {
            Engine::DestroyImmediate(part.Get());
            ResourceMgr::DestroyOwner(name);
        }
    }
    Engine::UnloadUnusedAssets();
}

} // namespace KVN
