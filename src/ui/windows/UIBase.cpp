/*
 * Carries a window from the request for its layout to its destruction. Initialize goes through
 * Restart to Load, or straight to Adopt when the data brings a layout; a load ends in
 * OnLoadFinished, which adopts the layout, reports a failure or throws away a late arrival. Adopt
 * prepares the layout and runs the load hooks, which end in InternalShow or InternalHide. Until
 * then Show and Hide mainly record the wish in m_IsActive. Hooks and event handlers may close the
 * window at many of these steps, so the code holds a shared_ptr to itself and tests m_IsDestroyed
 * again after them.
 */
#include "ui/windows/UIBase.h"

#include "app/config/GameConfig.h"
#include "base/ErrorText.h"
#include "base/TypeName.h"
#include "base/reflect/Class.h"
#include "core/log/D.h"
#include "core/routines/CoroutineMgr.h"
#include "core/update/FrameUpdateRegistry.h"
#include "platform/engine/Log.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Waits.h"
#include "platform/ui/canvas/Canvas.h"
#include "platform/ui/canvas/CanvasGroup.h"
#include "platform/ui/canvas/RectTransform.h"
#include "platform/ui/text/Text.h"
#include "resources/facade/ResourceMgr.h"
#include "ui/widgets/events/EventTriggerListener.h"
#include "ui/windows/CameraUtils.h"
#include "ui/windows/GameCode.h"
#include "ui/windows/UIMgr.h"
#include "ui/windows/WndMgr.h"

#include <optional>

namespace KVN::UI {

using Engine::Ref;
using Engine::SceneObject;

namespace {

constexpr GameCode::ClassName InputModuleMaskLayer{"KVN.Input", "KVNInput.KVNUIMaskLayer"};
constexpr GameCode::ClassName CoreMaskLayer{GameCode::RuntimeModule, "KVN.UI.KVNUIMaskLayer"};

/// The layer is the game code's: it gives the mask its area and keeps pointers from the map.
void AddMaskLayer(SceneObject& mask, const UIOperationMode& mode) {
    const Reflect::Type* type = GameCode::FindClass(
        GameCode::IsDownloadable(InputModuleMaskLayer.Module) ? InputModuleMaskLayer : CoreMaskLayer);
    if (!type) {
        return;
    }
    const auto layer = Base::AnyObject::Borrow(mask.AddComponent(*type).Get());
    // Blocking is only ever switched on here: with mode.blockClick false and the component's own
    // BlockClick true, the result stays true. A property the class lacks is skipped.
    for (const auto& [property, blocks] : {std::pair("BlockClick", mode.blockClick), {"BlockDrag", mode.blockDrag}}) {
        if (type->FindVariable(property)) {
            Reflect::SetMember(layer, property, blocks || Reflect::GetMember(layer, property).AsBool());
        }
    }
}

// A window without data may be closed by its mask; only data with closeOnMask off forbids it.
bool ClosesOnMask(const UIBase& window) {
    return !window.InitData() || window.InitData()->closeOnMask;
}

Ref<EventTriggerListener> ListenerOn(SceneObject* object) {
    return object ? object->GetComponent<EventTriggerListener>() : nullptr;
}

void WarnOfNoListener(std::string_view member, std::string_view where) {
    KVN_WARNING_IN(member, "[UIBase] Failed to find EventTriggerListener on {0}.", where);
}

Ref<EventTriggerListener> ListenerToAddTo(SceneObject* object, std::string_view member) {
    const auto listener = ListenerOn(object);
    if (!listener) {
        WarnOfNoListener(member, object ? object->Name() : std::string());
    }
    return listener;
}

Ref<EventTriggerListener> ListenerToRemoveFrom(SceneObject* object) {
    const auto listener = ListenerOn(object);
    if (!listener) {
        D::Error("Component EventTriggerListener not found");
    }
    return listener;
}

/// A layout that is in memory would otherwise arrive inside the call, before the group has listed its window.
Base::Task<> LoadLater(std::string path, ResourceMgr::Callback<SceneObject> onOver) {
    co_await Engine::Yield();
    ResourceMgr::TryLoadResourceAsync<SceneObject>(path, std::move(onOver), true);
}

/// The window comes out once the new copies are in place; if one could not be fetched, this read fails as the bundle's.
Base::Task<> LoadOnceRefetched(std::string path, ResourceMgr::Callback<SceneObject> onOver) {
    Ref<SceneObject> layout;
    // The lambda writes to a local of this coroutine, which lives on while the coroutine is
    // suspended. A layout that is still null afterwards is passed on, so OnLoadFinished reports it
    // like any other failed load.
    co_await ResourceMgr::RunOnceRefetched(
        {path}, [&] { return bool(layout = ResourceMgr::TryLoadResource<SceneObject>(path)); });
    onOver(layout);
}

void LogLoadHookFailure(const std::string& className, const std::exception_ptr& error) {
    const Base::ErrorText text = Base::TextOf(error);
    Engine::Log::Exception(Base::Exception("[" + className + "] OnLoad failed ---> " + Base::Describe(error)));
    D::Error("[{0}] Failed to load ui, {1}\r\n{2}", className, text.Message, text.StackTrace);
}

} // namespace

UIBase::UIBase() = default;

UIBase::~UIBase() = default;

void UIBase::RegisterType() {
    Reflect::Class<UIBase>();
    Reflect::Class<UIData>();
}

// No group is set, so a layout that fails to load raises OnWindowLoadFailed but nothing closes the
// window; that is left to the caller.
void UIBase::OpenAlone(UIDataPtr slotData) {
    if (!slotData) {
        throw Base::ArgumentNullException("slotData");
    }
    Initialize(slotData->name(), slotData);
    Show();
}

// The order matters: the data is stored before OnInit so that the hook can read it, and m_IsActive
// is set before Restart, which may adopt a layout at once and then decides by that flag whether to
// show it. m_InitWithLoadedObj is worked out after OnInit and overwrites what the hook may have
// set.
void UIBase::Initialize(std::string name, UIDataPtr data) {
    m_Scale = Engine::Vector2(1);
    m_IsActive = true;
    m_Name = std::move(name);
    m_InitData = data;
    OnInit();
    m_InitWithLoadedObj = data && data->gameObject();
    Restart();
}

bool UIBase::Restart() {
    if (m_GameObject) {
        return false;
    }
    m_IsLoaded = false;
    // Destroy has cancelled the old source, and work of the new life must not start out cancelled.
    // WindowCancellationTokenSource makes a fresh one when it is next asked.
    if (std::exchange(m_IsDestroyed, false)) {
        m_CancellationTokenSource.reset();
    }
    // An adopted layout has usually been destroyed with the window's first life.
    if (m_InitWithLoadedObj && m_InitData && m_InitData->gameObject()) {
        // Makes any load still on its way out of date, since no call to Load does it on this
        // branch.
        ++m_LoadId;
        Adopt(m_InitData->gameObject());
    } else {
        Load();
    }
    return true;
}

// The newer folder wins when it has the file. Otherwise the older path is returned without a
// check, so a missing layout shows up only when it is loaded.
std::string UIBase::GetUIPrefabPath(const std::string& name) const {
    const std::string file = name + ".prefab";
    const std::string newer = KVNConfig::GameConfig::UIPrefabResRootNew() + file;
    return ResourceMgr::Exists(newer, false) ? newer : KVNConfig::GameConfig::UIPrefabResRoot() + file;
}

bool UIBase::Load() {
    const std::string name = assetPath();
    if (m_GameObject || name.empty()) {
        return false;
    }
    const std::string path = GetUIPrefabPath(name);
    m_LoadFailed = false;
    // The callback owns the window until the load ends. It also keeps the number of its load: if
    // this one is 4 and a Restart begins load 5, the layout of load 4 is discarded on arrival.
    const auto finish = [self = shared_from_this(), path, loadId = ++m_LoadId](Ref<SceneObject> layout) {
        self->OnLoadFinished(layout, path, loadId);
    };
    // True here means only that the load has begun; a later failure is told through
    // OnWindowLoadFailed.
    if (!SyncLoad()) {
        LoadLater(path, finish).Forget();
        return true;
    }
    const Ref<SceneObject> layout = ResourceMgr::TryLoadResource<SceneObject>(path);
    if (!layout && ResourceMgr::RefetchingFor({path})) {
        LoadOnceRefetched(path, finish).Forget();
        return true;
    }
    // Runs inside this call, so m_LoadFailed already holds the outcome when it is returned.
    finish(layout);
    return !m_LoadFailed;
}

void UIBase::OnLoadFinished(Ref<SceneObject> layout, const std::string& path, uint32_t loadId) {
    ResourceMgr::BindAsset(layout, path);
    // Both tests are needed. Destroy leaves m_LoadId alone, so the flag catches a load that
    // outlives its window; Restart clears the flag but a new number is given out, so the old load
    // is still recognised.
    if (m_IsDestroyed || loadId != m_LoadId) {
        ResourceMgr::UnloadAssets(layout);
        ResourceMgr::Unload(layout.Get());
        // A load that was merely replaced keeps its place in the queue, as a newer one is there to
        // finish for the window.
        if (m_IsDestroyed) {
            LeavePopQueue();
        }
        return;
    }
    const auto group = m_OwnerGroup.lock();
    if (layout) {
        // Parented before Adopt, so that the scale is measured and the hooks run with the layout
        // already under the group's root.
        if (group && group->Root()) {
            layout->GetTransform()->SetParent(group->Root()->GetTransform(), false);
        }
        Adopt(layout);
        return;
    }
    D::Error(SyncLoad() ? "UIBase Load SyncLoad, DynamicResMgr.LoadGameObject go == null, fullResPath: " + path
                        : "[UIBase] Failed to load the layout " + path);
    // A misspelt name is the usual cause: say whose it is and where layouts are looked for.
    const std::string newer = KVNConfig::GameConfig::UIPrefabResRootNew();
    const std::string older = KVNConfig::GameConfig::UIPrefabResRoot();
    if (!ResourceMgr::Exists(path, false)) {
        D::Error("[UIBase] The window class {0} (window {1}) names the layout '{2}', and no '{2}.prefab' is in the "
                 "layouts folder {3}{4}",
                 Base::ShortTypeName(typeid(*this)), m_Name, assetPath(), older,
                 newer.empty() || newer == older ? std::string() : " or " + newer);
    }
    m_IsLoading = false;
    // Set before the event and the group's reaction, so that the failure is on record whatever
    // they do; Load reads it on return.
    m_LoadFailed = true;
    OnWindowLoadFailed.Raise(*this);
    if (group) {
        group->CloseIfLoadFailed(shared_from_this());
    }
}

void UIBase::Adopt(Ref<SceneObject> layout) {
    // A hook may close the window, and its group then lets go of it.
    const WindowPtr self = shared_from_this();
    m_GameObject = layout;
    // IsLogicShown reads the alpha of this group and takes a full-screen window without one as not
    // shown.
    if (IsFullScreen()) {
        layout->GetOrAddComponent<Engine::CanvasGroup>();
    }
    m_RectTransform = layout->GetComponent<Engine::RectTransform>();
    m_Canvas = layout->GetComponent<Engine::Canvas>();
    // Taken before the layout is activated but applied after it: an Auto window opened in between
    // gets a higher order than this one.
    const int32_t order = TakeOrder();
    m_IsLoading = false;
    // Must precede the hooks: GetChild, and with it SetText and the listener calls by path, finds
    // no child until this is set.
    m_IsLoaded = true;
    m_Scale = UIBaseExtensions::GetCanvasScreenScale(this);
    if (IsNeedAddUIMask(PopPanelType())) {
        AddInputMask();
    }
    layout->SetActive(m_IsActive);
    SetCanvasOrder(order);
    // A failing hook does not undo the load: the window stays loaded and UILoaded is still raised.
    // If OnLoad throws, OnWindowLoaded and the show or hide step are skipped.
    try {
        RunLoadHooks();
    } catch (...) {
        LogLoadHookFailure(Base::ShortTypeName(typeid(*this)), std::current_exception());
    }
    // What a player at the screen, or a script playing one, waits for: the window came out of its layout.
    D::Log("[UIBase] The window {0} is loaded", m_Name);
    UILoaded.Raise();
}

void UIBase::RunLoadHooks() {
    OnLoad();
    OnWindowLoaded.Raise(*this);
    // Read only after OnLoad and the event, since either may hide or destroy the window. For a
    // destroyed one InternalHide finds no layout, so it clears m_IsActive and calls no hook.
    if (m_IsActive && !m_IsDestroyed) {
        InternalShow();
    } else {
        InternalHide();
    }
}

bool UIBase::IsNeedAddUIMask(EPopPanelType kind) const {
    return kind != EPopPanelType::Other && kind != EPopPanelType::PopupNoMask;
}

void UIBase::AddInputMask() {
    const auto mask = SceneObject::Create("KVNUIMask", m_GameObject->GetTransform());
    const UIOperationMode* configured = WndMgr::GetUIRespCfg(PopPanelType());
    // A kind with no configured entry gets the default mode, so the mask is added in either case.
    const UIOperationMode mode = configured ? *configured : UIOperationMode();
    AddMaskLayer(*mask, mode);
    const auto listener = mask->AddComponent<EventTriggerListener>();
    if (mode.clickClose) {
        listener->onClick().Add({this, [this](Ref<SceneObject>, Engine::PointerEventData& event) {
                                     // The release that ends a drag does not count as a click.
                                     // ClosesOnMask is asked at the time of the click, so data
                                     // replaced through SetInitData takes effect.
                                     if (!event.Dragging && !m_IsDestroyed && ClosesOnMask(*this)) {
                                         WndMgr::Hide(*this);
                                     }
                                 }});
    }
    if (mode.dragClose) {
        listener->onDrag().Add({this, [this](Ref<SceneObject>, Engine::PointerEventData&) {
                                    if (ClosesOnMask(*this)) {
                                        WndMgr::Hide(*this);
                                    }
                                }});
    }
}

void UIBase::Show() {
    // A hide animation runs under the window's name. Left running, it would hide the window again
    // after this show.
    CoroutineMgr::StopCoroutine(m_Name);
    m_IsActive = true;
    // Without a layout the flag is enough: RunLoadHooks shows the window once the layout arrives.
    if (m_IsLoaded) {
        InternalShow();
    }
}

void UIBase::InternalShow() {
    const WindowPtr self = shared_from_this();
    m_IsActive = true;
    if (m_GameObject) {
        m_GameObject->SetActive(true);
        OnShown();
    }
    // It closed itself: nothing would switch the camera back on.
    if (m_IsDestroyed) {
        return;
    }
    if (DirtyFlag()) {
        Refresh();
        SetDirtyFlag(false);
    }
    if (IsStandaloneWindow()) {
        OnWindowShow.Raise(*this);
    }
    // Tested again because Refresh and the OnWindowShow handlers can also close the window, and a
    // camera switched off after Destroy would stay off.
    if (!m_IsDestroyed && !WndMgr::NeedBackgroundBlur(PopPanelType())) {
        SetCameraEnable(false);
    }
}

void UIBase::Hide() {
    // A second Hide ends here, so OnHidden and OnWindowHide do not run twice.
    if (!m_IsActive) {
        return;
    }
    const WindowPtr self = shared_from_this();
    m_IsActive = false;
    if (m_IsLoaded) {
        InternalHide();
    }
    SetCameraEnable(true);
}

// Without a layout this only clears the flag: neither the hook nor the event runs for a window
// that was never on screen.
void UIBase::InternalHide() {
    m_IsActive = false;
    if (m_GameObject) {
        m_GameObject->SetActive(false);
        OnHidden();
        OnWindowHide.Raise(*this);
    }
}

Base::Routine UIBase::HideWithAnimation() {
    return AwaitAnimatedHide(shared_from_this());
}

// Takes the pointer by value so that the coroutine's frame keeps the window alive between frames.
// The animation is a coroutine of its own under the window's name: a new hide replaces a running
// one, and Show can stop it, which also ends the wait below.
Base::Routine UIBase::AwaitAnimatedHide(WindowPtr window) {
    CoroutineMgr::StopCoroutine(window->m_Name);
    const Engine::RoutineHandle animation = CoroutineMgr::StartCoroutine(AnimateHide(window), window->m_Name);
    while (animation.IsRunning()) {
        co_yield nullptr;
    }
}

Base::Routine UIBase::AnimateHide(WindowPtr window) {
    if (window->m_GameObject && window->NeedHideAnimation()) {
        window->OnHideAnimation();
        // An animation whose layout has gone, with its group for one, would never end.
        while (window->m_GameObject && !window->IsHideAnimationDone()) {
            co_yield nullptr;
        }
    }
    // The window may have been hidden or destroyed while the animation ran; it is not hidden a
    // second time.
    if (window->m_GameObject && window->m_IsActive) {
        window->InternalHide();
    }
}

void UIBase::OnReturn() {
    WndMgr::Hide(m_Name);
}

// Pairs each switching off with one switching on. For a window that closes the map camera, false,
// false, true, true reaches CameraUtils twice: off at the first call, on at the third. Switching
// on does not ask for the window's kind, so the camera returns even if the kind has changed since.
void UIBase::SetCameraEnable(bool enable) {
    if (enable ? m_HasSetCamera : !m_HasSetCamera && IsAbsoluteFullScreen()) {
        m_HasSetCamera = !enable;
        CameraUtils::SetCameraEnable(enable);
    }
}

void UIBase::Destroy(bool destroyGameObject) {
    if (m_IsDestroyed) {
        return;
    }
    const WindowPtr self = shared_from_this();
    // Set before anything else runs, so that a Destroy called from a hook or handler below returns
    // at once.
    m_IsDestroyed = true;
    m_IsLoading = false;
    m_IsLoaded = false;
    // The member is emptied first: from here on hooks and handlers find no layout, and a running
    // hide animation stops waiting.
    const Ref<SceneObject> layout = std::exchange(m_GameObject, nullptr);
    ResourceMgr::UnloadAssets(layout);
    if (destroyGameObject) {
        Engine::Destroy(layout);
    }
    ResourceMgr::UnloadAssets(self);
    UnregisterEvent();
    SetUpdateEnable(false);
    UILoaded.Clear();
    // There is a source only if someone asked for one. The local copy outlives a restart from a
    // cancellation callback, which would reset the member.
    if (const auto source = m_CancellationTokenSource) {
        source->Cancel();
    }
    // An exception from the hook is logged and goes no further, so the camera is still switched
    // back on.
    try {
        OnDestroyed();
    } catch (...) {
        const Base::ErrorText error = Base::TextOf(std::current_exception());
        D::Error(error.Message + "\r\n" + error.StackTrace);
    }
    SetCameraEnable(true);
}

void UIBase::LeavePopQueue() {
    // The group is tested first, so the one permitted call is not used up while there is no group
    // to tell.
    if (const auto group = m_OwnerGroup.lock(); group && !std::exchange(m_LeftPopQueue, true)) {
        group->CheckPopPopWnd(m_Name);
    }
}

const Base::CancellationSource& UIBase::WindowCancellationTokenSource() {
    if (!m_CancellationTokenSource) {
        m_CancellationTokenSource.emplace();
    }
    // Work begun after the end, in OnDestroyed for example, gets a source that is already
    // cancelled, even when it is the first to ask.
    if (m_IsDestroyed) {
        m_CancellationTokenSource->Cancel();
    }
    return *m_CancellationTokenSource;
}

int32_t UIBase::TakeOrder() const {
    const ESortingOrder order = SortingOrder();
    // Any value but Auto is itself the canvas order; only Auto draws a new one from WndMgr.
    return order == ESortingOrder::Auto ? WndMgr::Order() : static_cast<int32_t>(order);
}

void UIBase::RefreshOrder() {
    SetCanvasOrder(TakeOrder());
}

int32_t UIBase::CanvasOrder() const {
    return m_Canvas ? m_Canvas->SortingOrder() : 0;
}

void UIBase::SetCanvasOrder(int32_t order) {
    if (m_Canvas) {
        m_Canvas->SetSortingOrder(order);
    }
}

bool UIBase::IsLogicShown() const {
    if (!m_GameObject || !m_IsActive) {
        return false;
    }
    const auto group = m_GameObject->GetComponent<Engine::CanvasGroup>();
    // A covered full-screen window stays active with its alpha at 0, so the active flag alone
    // would not tell. Other kinds are not tested for alpha.
    return !IsFullScreen() || (group && group->Alpha() != 0);
}

bool UIBase::IsFullScreen() const {
    using enum EPopPanelType;
    // Decided by exclusion: a kind not listed here, Other included, counts as full-screen, and so
    // would a newly added one.
    const EPopPanelType kind = PopPanelType();
    return kind != PopUp && kind != Bubble && kind != PopUpMaskExclusive && kind != PopupNoMask &&
           kind != CanDragBlockClick;
}

bool UIBase::IsAbsoluteFullScreen() const {
    return PopPanelType() == EPopPanelType::FullScreenAndCloseMapCamera;
}

void UIBase::SetUpdateEnable(bool enable) {
    // The exchange gives the old value, so enabling twice registers once, and Destroy can disable
    // a window that was never enabled.
    if (std::exchange(m_IsUpdateEnable, enable) == enable) {
        return;
    }
    if (enable) {
        FrameUpdateRegistry::RegisterUpdate(this, {this, &UIBase::Update});
    } else {
        FrameUpdateRegistry::UnregisterUpdate(this);
    }
}

Ref<SceneObject> UIBase::GetChild(std::string_view path, bool fuzzy) const {
    if (path.empty()) {
        return m_GameObject;
    }
    if (!m_IsLoaded) {
        KVN_LOG("Failed to fetch child: {0}, window {1} is {2}", path, m_Name,
                m_IsDestroyed ? "destroyed" : "not loaded");
        return nullptr;
    }
    return UIMgr::GetChildByPath(m_GameObject, path, fuzzy);
}

void UIBase::ReportMissing(std::string_view failure, std::string_view path) const {
    // An unloaded window has said so already.
    if (!m_IsLoaded) {
        return;
    }
    // Looks the path up again without the component, to tell a wrong path from an object that
    // lacks the component.
    const bool childFound = static_cast<bool>(GetChild(path));
    D::Error("{0} (layout '{1}' of window {2}: {3})", failure, assetPath(), m_Name,
             childFound ? "the object at that path has no such component" : "no object at that path");
}

void UIBase::SetText(std::string_view childPath, std::string content) {
    if (const auto text = GetComponent<Engine::Text>(childPath)) {
        text->SetText(std::move(content));
    } else {
        ReportMissing(Base::Format("[UIBase] Failed to GetComponent Text in {0}", childPath), childPath);
    }
}

void UIBase::ShowChild(std::string_view path, bool showOrHide) {
    // An empty path is refused because GetChild answers it with the layout itself, and switching
    // that would go past m_IsActive and the show and hide hooks.
    if (path.empty() || !m_IsLoaded) {
        return;
    }
    if (const auto child = GetChild(path)) {
        child->SetActive(showOrHide);
    }
}

void UIBase::AddListener(EventTriggerType eventType, SceneObject* object, UIEvent::Handler handler) {
    if (const auto listener = ListenerToAddTo(object, __func__)) {
        listener->AddListener(eventType, std::move(handler));
    }
}

void UIBase::AddUniqListener(EventTriggerType eventType, SceneObject* object, UIEvent::Handler handler) {
    if (const auto listener = ListenerToAddTo(object, __func__)) {
        // Removal has to come first; the other way round it would take the new handler away too.
        listener->RemoveListener(eventType);
        listener->AddListener(eventType, std::move(handler));
    }
}

Ref<SceneObject> UIBase::AddListener(EventTriggerType eventType, std::string_view childPath, UIEvent::Handler handler) {
    const auto listener = GetComponent<EventTriggerListener>(childPath);
    if (!listener) {
        ReportMissing(Base::Format("[UIBase] Failed to find EventTriggerListener on {0}.", childPath), childPath);
        return nullptr;
    }
    listener->AddListener(eventType, std::move(handler));
    return listener->GetSceneObject();
}

void UIBase::RemoveListener(EventTriggerType eventType, SceneObject* object) {
    RemoveListener(eventType, object, {});
}

void UIBase::RemoveListener(EventTriggerType eventType, SceneObject* object, const UIEvent::Handler& handler) {
    if (const auto listener = ListenerToRemoveFrom(object)) {
        listener->RemoveListener(eventType, handler);
    }
}

void UIBase::RemoveListener(SceneObject* object) {
    if (const auto listener = ListenerToRemoveFrom(object)) {
        listener->RemoveAllListener();
    }
}

void UIBase::RemoveListener(EventTriggerType eventType, std::string_view childPath) {
    if (const auto listener = GetComponent<EventTriggerListener>(childPath)) {
        listener->RemoveListener(eventType);
    } else {
        WarnOfNoListener(__func__, childPath);
    }
}

Engine::Vector2 UIBaseExtensions::GetCanvasScreenScale(const UIBase* window) {
    if (!window || !window->rectTransform()) {
        return Engine::Vector2(1);
    }
    // A layout 1920 by 1080 units large on a screen of 960 by 540 pixels gives (2, 2).
    return window->rectTransform()->GetRect().Size() / Engine::Screen::Size();
}

} // namespace KVN::UI
