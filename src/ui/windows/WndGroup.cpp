/*
 * Runs a stack of named windows: showing one creates it, displaces the top and lists it, and
 * hiding one unlists it before its animation plays. Background and camera zoom are shared by the
 * whole stack, so RestoreAfterHide works out afresh what the remaining windows need. Window hooks
 * may call back into the group halfway through, which is why names leave the lists early and loops
 * run over copies. A layout can arrive after Show has returned, and steps that need it then wait
 * on UILoaded. Pop-ups take turns through m_CurPopName and m_PopWindowQueue, while proxies bypass
 * stack and queue.
 */
#include "ui/windows/WndGroup.h"

#include "base/reflect/Type.h"
#include "core/log/D.h"
#include "core/routines/CoroutineMgr.h"
#include "platform/engine/Log.h"
#include "platform/ui/canvas/CanvasGroup.h"
#include "ui/windows/CameraUtils.h"
#include "ui/windows/UICommonBluredBackground.h"
#include "ui/windows/UIMgr.h"
#include "ui/windows/WndMgr.h"

#include <algorithm>
#include <span>

namespace KVN::UI {
namespace {

bool NeedsBlur(const UIBase& window) {
    return WndMgr::NeedBackgroundBlur(window.PopPanelType());
}

bool NeedsZoomBlocked(const WindowPtr& window) {
    return WndMgr::IsNeedBlockZoom(window->PopPanelType());
}

void ShowBackground(bool reblur) {
    WndMgr::ToggleCommonBlurredBackground(true, reblur);
}

/// A hidden background has let its picture go, so it takes a new one; a shown one keeps its own.
void ShowBackgroundAgain() {
    ShowBackground(!WndMgr::IsCommonBlurredBackgroundShown());
}

void HideBackground() {
    WndMgr::ToggleCommonBlurredBackground(false);
}

/// One kind holds the background, and with it the map camera, without showing it.
void BlankBackgroundFor(const UIBase& window) {
    const auto background = WndMgr::CommonBlurredBackground();
    if (background && window.PopPanelType() == EPopPanelType::AllMaskWithoutBlurWithEvent) {
        background->HideBgWithoutCallBack();
    }
}

/// Of these windows, top first, those that a full-screen window above them covers.
std::vector<WindowPtr> Covered(std::span<const WindowPtr> windows) {
    std::vector<WindowPtr> covered;
    for (const WindowPtr& window : windows) {
        if (window->IsFullScreen() || window->NeedHideWhenShowFullScreen()) {
            covered.push_back(window);
        }
        // What lies below the nearest full-screen window was covered when that one opened. With a
        // pop-up, a HUD that asks to be hidden, full-screen A and full-screen B, top first, the
        // result is the HUD and A.
        if (window->IsFullScreen()) {
            break;
        }
    }
    return covered;
}

void WhenLoaded(UIBase& window, std::function<void(UIBase&)> action) {
    if (window.IsLoading()) {
        // The handler keeps a bare reference, so waiting for the layout does not itself keep the
        // window alive.
        window.UILoaded.Add([&window, action = std::move(action)] { action(window); });
    } else {
        action(window);
    }
}

void HideAndDestroy(UIBase& window, bool destroyGameObject = true) {
    Engine::LogExceptions([&] { window.Hide(); });
    window.Destroy(destroyGameObject);
}

void SetFocused(Engine::CanvasGroup* group, bool focused) {
    if (group) {
        group->SetAlpha(focused ? 1 : 0);
        group->SetBlocksRaycasts(focused);
        group->SetInteractable(focused);
    }
}

} // namespace

// Both lambdas hold the type by reference, so it must outlive this value and its copies, including
// those waiting in a pop-up queue. Includes looks up the window's dynamic type, and a window whose
// class is not registered is not included.
WindowClass::WindowClass(const Reflect::Type& type)
    : m_Name(type.Name()), m_Create([&type] { return type.Create().Share<UIBase>(); }),
      m_Includes([&type](const UIBase& window) {
          const Reflect::Type* actual = Reflect::Find(typeid(window));
          return actual && actual->IsA(type);
      }) {}

WndGroup::WndGroup(std::string name) : m_Name(std::move(name)), m_Root(Engine::SceneObject::Create(m_Name)) {
    // Without a UI root the group's own root simply stays without a parent.
    if (const auto uiRoot = UIMgr::UIRoot()) {
        m_Root->GetTransform()->SetParent(uiRoot->GetTransform());
    }
    m_CanvasGroup = m_Root->AddComponent<Engine::CanvasGroup>();
}

WindowPtr WndGroup::ShowOrRaise(const WindowClass& type, std::string_view givenName, UIDataPtr data, bool hideAll) {
    const std::string name = type.NameOrDefault(givenName);
    WndMgr::TriggerEventShowUI();
    WindowPtr open = Find(name);
    if (!open) {
        // The flag matters only when a window has to be created; raising one that is open leaves
        // the others alone.
        if (hideAll) {
            HideAll();
        }
        return Show(name, type, std::move(data));
    }
    if (!type.Includes(*open)) {
        D::Error("[WndMgr] Cannot show {0}: a window of another class is named {1}.", type.Name(), name);
        return nullptr;
    }
    if (open != GetTop()) {
        // The refresh comes before the move because DisplaceTop must still find the old top in
        // first place. With C, B, A on the stack, top first, showing A takes the focus from C, and
        // then the order becomes A, C, B.
        DoRefreshLoadedMenu(open, std::move(data));
        m_UIOrderStack.MoveToFirst(name);
        open->RefreshOrder();
    }
    return open;
}

// Null means that the class made no window. After a failed load the pointer is still returned,
// although the window has been taken off the lists.
WindowPtr WndGroup::Show(const std::string& name, const WindowClass& type, UIDataPtr data) {
    if (WindowPtr open = Find(name)) {
        return open;
    }
    WindowPtr window = CreateWnd(type);
    if (!window) {
        return nullptr;
    }
    window->SetIsLoading(true);
    window->Initialize(name, data);
    DoShow(name, window, std::move(data));
    // A load can fail before the window is listed.
    CloseIfLoadFailed(window);
    return window;
}

WindowPtr WndGroup::CreateWnd(const WindowClass& type) {
    WindowPtr window = type.Create();
    if (window) {
        window->SetWndGroup(shared_from_this());
    } else {
        D::Error("[WndMgr] {0} is not a window class.", type.Name());
    }
    return window;
}

void WndGroup::DoShow(const std::string& name, const WindowPtr& window, UIDataPtr data) {
    window->SetInitData(std::move(data));
    if (window->PopPanelType() == EPopPanelType::PopUpMaskExclusive) {
        HideAll();
    }
    // The new window is not listed yet, so GetTop still gives the one it is about to cover.
    DisplaceTop();
    if (NeedsBlur(*window)) {
        ShowBackground(true);
    }
    window->Show();
    if (NeedsZoomBlocked(window)) {
        WndMgr::EnableCameraZoom(false);
    }
    if (window->IsFullScreen()) {
        // If the layout is there already, the action runs at once, before the window is listed,
        // and the whole stack lies below it. Otherwise it runs later, with the window somewhere in
        // the stack, and isInStack records which case holds. The weak pointer lets the group go
        // away in the meantime.
        WhenLoaded(*window, [group = weak_from_this(), isInStack = window->IsLoading()](UIBase& loaded) {
            if (const auto self = group.lock()) {
                self->TakeOverScreen(loaded, isInStack);
            }
        });
    }
    // The hooks above may have popped this group, or opened another window under the name.
    if (m_IsDestroyed || !m_AllUIsDict.TryAdd(name, window)) {
        D::Error("[WndMgr] {0} lost its place while it was being shown.", name);
        HideAndDestroy(*window);
        return;
    }
    m_UIOrderStack.AddFirst(name);
}

// An exclusive pop-up is closed outright by whatever comes next; any other top window stays open
// and merely loses the focus.
void WndGroup::DisplaceTop() {
    const WindowPtr top = GetTop();
    if (top && top->PopPanelType() == EPopPanelType::PopUpMaskExclusive) {
        Pop();
    } else if (top) {
        top->LostFocus();
    }
}

void WndGroup::TakeOverScreen(UIBase& window, bool isInStack) {
    std::vector<WindowPtr> below = Stack();
    bool settledAbove = false;
    if (isInStack) {
        const auto own = std::ranges::find(below, &window, &WindowPtr::get);
        // A full-screen window shown above it while it loaded has had its say on the background.
        settledAbove = std::any_of(below.begin(), own, [](const WindowPtr& above) { return above->IsFullScreen(); });
        // Cuts the copy down to what lies under the window. If W finished loading in a stack of C,
        // W, B, A, top first, then C and W go and B and A remain to be covered. If W is no longer
        // listed, the copy ends up empty and nothing is covered.
        below.erase(below.begin(), own == below.end() ? own : std::next(own));
    }
    if (!settledAbove) {
        if (!NeedsBlur(window)) {
            HideBackground();
        }
        BlankBackgroundFor(window);
    }
    for (const WindowPtr& covered : Covered(below)) {
        WhenLoaded(*covered, WndMgr::UICanvasHide);
    }
    WndMgr::UICanvasShow(window);
}

void WndGroup::DoRefreshLoadedMenu(const WindowPtr& window, UIDataPtr data) {
    window->SetInitData(std::move(data));
    window->ReShow();
    DisplaceTop();
    if (NeedsBlur(*window)) {
        ShowBackground(true);
        BlankBackgroundFor(*window);
    } else if (window->IsFullScreen()) {
        HideBackground();
    }
    if (NeedsZoomBlocked(window)) {
        WndMgr::EnableCameraZoom(false);
    }
    if (!window->IsFullScreen()) {
        return;
    }
    // The window still has its old place here, so it can be among the covered ones itself. Showing
    // its canvas afterwards undoes that, which is why that step comes last.
    for (const WindowPtr& covered : Covered(Stack())) {
        WndMgr::UICanvasHide(*covered);
    }
    // While it loads, the window that was above it has an order waiting to cover it.
    WhenLoaded(*window, WndMgr::UICanvasShow);
}

void WndGroup::CloseIfLoadFailed(const WindowPtr& window) {
    if (!window->m_LoadFailed) {
        return;
    }
    // Compares the object and not just the name, since another window may hold the name by now and
    // must not be closed in its place.
    if (Find(window->Name()) == window) {
        Hide(window->Name());
    } else if (GetProxy(window->Name()) == window) {
        RemoveProxy(window->Name());
    }
}

void WndGroup::ShowOrQueue(const WindowClass& type, std::string_view name, UIDataPtr data) {
    if (!m_PopWindowQueue.empty() || !m_CurPopName.empty()) {
        m_PopWindowQueue.push_back({type, std::move(data)});
        return;
    }
    ShowAsCurrentPop(type.NameOrDefault(name), [&] { return ShowOrRaise(type, name, data, false); });
}

void WndGroup::CheckPopPopWnd(std::string_view name) {
    if (name != m_CurPopName) {
        return;
    }
    m_CurPopName.clear();
    if (m_PopWindowQueue.empty()) {
        return;
    }
    // Taken out of the queue before it is shown, because showing can empty the queue: an exclusive
    // pop-up calls HideAll, which would destroy an entry still in use.
    const QueuedPop next = std::move(m_PopWindowQueue.front());
    m_PopWindowQueue.pop_front();
    ShowAsCurrentPop(next.Type.Name(), [&] { return Show(next.Type, next.Data); });
}

void WndGroup::ShowAsCurrentPop(const std::string& name, const std::function<WindowPtr()>& show) {
    // Set before the call, so that a pop-up requested by a hook during the show is queued behind
    // this one.
    m_CurPopName = name;
    // A pop-up that never opens would never let the next one come.
    WindowPtr shown;
    Engine::LogExceptions([&] { shown = show(); });
    if (!shown) {
        // This comes back here for the next entry, so a run of pop-ups that fail to open is
        // skipped until one opens or the queue is empty.
        CheckPopPopWnd(name);
    }
}

void WndGroup::ClearPopWindowQueue() {
    m_PopWindowQueue.clear();
    m_CurPopName.clear();
}

void WndGroup::Hide(std::string_view name) {
    std::string key = name.empty() ? m_UIOrderStack.PeekFirst() : std::string(name);
    if (WindowPtr menu = Find(key)) {
        // The routine gets its own shared pointers, which keep group and window alive for as long
        // as the animation takes, even if nobody else holds them.
        CoroutineMgr::StartCoroutine(DoHide(shared_from_this(), std::move(key), std::move(menu)));
    }
}

void WndGroup::Hide(const UIBase& ui) {
    Hide(Find(ui.Name()) ? ui.Name() : Base::ShortTypeName(typeid(ui)));
}

bool WndGroup::Pop() {
    if (IsUIStackEmpty()) {
        return false;
    }
    Hide();
    return true;
}

// Stack looks up every ordered name in the dictionary, so a name has to leave both together.
void WndGroup::Unlist(const std::string& name) {
    m_UIOrderStack.Remove(name);
    m_AllUIsDict.Remove(name);
}

Base::Routine WndGroup::DoHide(std::shared_ptr<WndGroup> group, std::string name, WindowPtr menu) {
    // Unlisting first frees the name for a new window while the old one is still animating, and
    // leaves Stack with just the windows that remain.
    group->Unlist(name);
    if (menu->IsFullScreen()) {
        // Walks down from the top, not from the place the window had. If W is hidden from C, W, B,
        // A and C is full-screen, the walk ends at C, and B and A stay covered.
        for (const WindowPtr& covered : Covered(group->Stack())) {
            WhenLoaded(*covered, WndMgr::UICanvasShow);
        }
    }
    if (menu->NeedHideAnimation()) {
        // The animation is stepped by hand and its yields are passed on, so this routine pauses
        // wherever the animation does.
        for (const Base::Routine animation = menu->HideWithAnimation(); animation.MoveNext();) {
            co_yield animation.Current();
        }
    } else {
        Engine::LogExceptions([&] { menu->Hide(); });
    }
    // The background and the zoom are no longer a popped group's to change.
    if (!group->m_IsDestroyed) {
        Engine::LogExceptions([&] { group->RestoreAfterHide(); });
    }
    // This only logs; the camera is left as it is.
    if (D::I() && !group->IsAnyUIShown() && !CameraUtils::GetCameraEnable()) {
        KVN_WARNING("[CameraGuard] UI stack empty but map camera disabled, last hidden: {0}", name);
    }
    HideAndDestroy(*menu);
    menu->LeavePopQueue();
}

void WndGroup::RestoreAfterHide() {
    // A window still on its way counts as not shown: the stack is empty to the player until it arrives.
    if (!IsAnyUIShown()) {
        HideBackground();
        WndMgr::EnableCameraZoom(true);
        WndMgr::TriggerEventUIStackEmpty();
        return;
    }
    // Not null here: some window is shown, so the dictionary has an entry, and a listed name is
    // also in the order.
    const WindowPtr top = GetTop();
    const auto showsOnBlur = [&](const WindowPtr& window) {
        // The top counts even if it is not rendered yet, for instance while it loads; the others
        // must be visible to have a say.
        return (window == top || window->IsRenderShown()) && NeedsBlur(*window);
    };
    // A full-screen top decides alone, since it covers the rest. Under any other top, one visible
    // window that needs the blur is enough: a top without blur above a visible pop-up with it
    // keeps the background.
    if (top->IsFullScreen() ? NeedsBlur(*top) : std::ranges::any_of(Stack(), showsOnBlur)) {
        ShowBackgroundAgain();
        BlankBackgroundFor(*top);
    } else {
        HideBackground();
    }
    if (!BlocksZoom()) {
        WndMgr::EnableCameraZoom(true);
    }
    top->Focus();
}

void WndGroup::HideAll() {
    // Emptied before anything closes, so that no closing window brings up the next pop-up.
    ClearPopWindowQueue();
    // All leave the lists first, so that a hook finds none of them and what it opens stays open.
    const Windows closing = std::exchange(m_AllUIsDict, {});
    m_UIOrderStack.Clear();
    for (const auto& [name, window] : closing) {
        window->m_LeftPopQueue = true;
        HideAndDestroy(*window);
    }
}

WindowPtr WndGroup::Find(std::string_view name) const {
    const WindowPtr* window = m_AllUIsDict.Find(name);
    return window ? *window : nullptr;
}

WindowPtr WndGroup::First(const Windows& windows, bool (*matches)(const UIBase&)) {
    const auto found = std::ranges::find_if(windows, [&](const auto& entry) { return matches(*entry.second); });
    return found == windows.end() ? nullptr : found->second;
}

std::vector<WindowPtr> WndGroup::Stack() const {
    std::vector<WindowPtr> stack;
    for (const std::string& name : m_UIOrderStack) {
        stack.push_back(m_AllUIsDict.At(name));
    }
    return stack;
}

WindowPtr WndGroup::GetTop() const {
    return IsUIStackEmpty() ? nullptr : Find(m_UIOrderStack.PeekFirst());
}

bool WndGroup::BlocksZoom() const {
    return std::ranges::any_of(Stack(), NeedsZoomBlocked);
}

bool WndGroup::Exist(std::optional<std::string_view> menuName, const UIBase* menu) const {
    // With a name given, `menu` is ignored. The test is on names alone, so it also holds when a
    // different window is open under that name.
    if (!menuName || (menuName->empty() && !menu)) {
        return false;
    }
    return m_AllUIsDict.Contains(menuName->empty() ? std::string_view(menu->Name()) : *menuName);
}

bool WndGroup::IsUIOnTop(const UIBase& menu) const {
    const std::vector<WindowPtr> stack = Stack();
    const auto shown = std::ranges::find_if(stack, &UIBase::IsLogicShown);
    return shown != stack.end() && shown->get() == &menu;
}

bool WndGroup::IsAnyUIShown() const {
    return First(m_AllUIsDict, [](const UIBase& window) { return window.IsLogicShown(); }) != nullptr;
}

int32_t WndGroup::GetFullScreenUICount() const {
    return static_cast<int32_t>(std::ranges::count_if(
        m_AllUIsDict, [](const auto& entry) { return entry.second->IsFullScreen() && entry.second->IsLogicShown(); }));
}

std::string WndGroup::PrintShownUIName() const {
    std::string names;
    for (const auto& [name, window] : m_AllUIsDict) {
        if (window->IsLogicShown()) {
            // An entry is the key, a colon, the window's own name and a semicolon, as in
            // "Bag:Bag;Mail:Mail;" for two windows that report the names they are listed under.
            names += name + ":" + window->Name() + ";";
        }
    }
    return names;
}

WindowPtr WndGroup::AddProxy(const WindowClass& type, std::string_view givenName, UIDataPtr data, bool doShow) {
    const std::string name = type.NameOrDefault(givenName);
    // The old proxy goes before the new one is made, so it is gone even when the class turns out
    // to make no window.
    RemoveProxy(name, true);
    WindowPtr proxy = CreateWnd(type);
    if (!proxy) {
        return nullptr;
    }
    // It takes no part in the queue, even under a pop-up's name.
    proxy->m_LeftPopQueue = true;
    proxy->Initialize(name, std::move(data));
    // Listed before it is shown, so that its own hooks can already find it through GetProxy.
    m_ProxyUIs.Add(name, proxy);
    if (doShow) {
        proxy->Show();
    }
    CloseIfLoadFailed(proxy);
    return proxy;
}

WindowPtr WndGroup::TryAddProxy(const WindowClass& type, std::string_view name, UIDataPtr data, bool doShow) {
    try {
        return AddProxy(type, name, std::move(data), doShow);
    } catch (...) {
        Engine::Log::Error(Base::Describe(std::current_exception()));
        return nullptr;
    }
}

bool WndGroup::RemoveProxy(std::string_view name, bool destroyGameObj) {
    if (name.empty()) {
        D::Error("Empty proxy window name");
        return false;
    }
    const WindowPtr proxy = GetProxy(name);
    if (!proxy) {
        return false;
    }
    // Off the list before its hooks run, so they can add a new proxy under the same name. The
    // local pointer keeps the window alive until it is destroyed.
    m_ProxyUIs.Remove(name);
    HideAndDestroy(*proxy, destroyGameObj);
    return true;
}

WindowPtr WndGroup::GetProxy(std::string_view name) const {
    const WindowPtr* proxy = m_ProxyUIs.Find(name);
    return proxy ? *proxy : nullptr;
}

void WndGroup::OnLostFocus() {
    // The canvas group makes the whole group transparent and deaf to input in one step, without
    // hiding any window, so OnFocus can bring it back as it was.
    SetFocused(m_CanvasGroup, false);
    if (const WindowPtr top = GetTop()) {
        top->LostFocus();
    }
    HideBackground();
}

void WndGroup::OnFocus() {
    SetFocused(m_CanvasGroup, true);
    if (const WindowPtr top = GetTop()) {
        top->Focus();
        if (NeedsBlur(*top)) {
            // Losing the focus hid the shared background, so a picture is taken anew unless
            // another group's is still up.
            ShowBackgroundAgain();
        }
    }
}

void WndGroup::Destroy() {
    // Set before the windows close: a hide still in its animation then leaves background and zoom
    // alone, and a window that a hook tries to open in this group is thrown away in DoShow.
    m_IsDestroyed = true;
    HideAll();
    for (const auto& [name, proxy] : std::exchange(m_ProxyUIs, {})) {
        proxy->Destroy(true);
    }
    Engine::Destroy(m_Root);
}

} // namespace KVN::UI
