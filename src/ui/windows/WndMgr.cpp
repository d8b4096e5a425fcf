/*
 * Keeps the window groups in one list whose front entry is the current group, and hands nearly
 * every window call on to that entry through InCurGroup. The list, the blurred background, the UI
 * camera and the drawing order counter live together in one State. Init fills it; PushGroup and
 * PopGroup reorder the list and tell the groups about gained and lost focus; the queries over the
 * whole stack loop over the list. Two fixed rules, the input table and the blur switch, turn a
 * window kind into what it blocks, and the zoom requests made here pass through EnableCameraZoom.
 */
#include "ui/windows/WndMgr.h"

#include "app/config/GameConfig.h"
#include "app/session/GameAppBase.h"
#include "base/Immortal.h"
#include "base/reflect/Type.h"
#include "core/log/D.h"
#include "platform/render/Camera.h"
#include "platform/ui/canvas/Canvas.h"
#include "platform/ui/canvas/CanvasGroup.h"
#include "resources/facade/ResourceMgr.h"
#include "ui/windows/GameCode.h"
#include "ui/windows/UICommonBluredBackground.h"
#include "ui/windows/UIMgr.h"

#include <algorithm>
#include <array>
#include <vector>

namespace KVN::UI {

using Engine::Ref;

namespace {

using GroupPtr = std::shared_ptr<WndGroup>;

constexpr int32_t FirstAutoOrder = 100;

constexpr UIOperationMode Modal{.blockClick = true, .blockDrag = true, .blockCameraZoom = true};

struct KindMode {
    EPopPanelType Kind;
    UIOperationMode Mode;
};

// A kind without a row, such as PopupNoMask, has no input mask, and GetUIRespCfg answers null for
// it. Flags that a row does not name keep the defaults of UIOperationMode: Bubble, for one, sets
// just clickClose.
constexpr auto InputModes = std::to_array<KindMode>({
    {EPopPanelType::FullScreen, Modal},
    {EPopPanelType::FullScreenAndCloseMapCamera, Modal},
    {EPopPanelType::PopUp,
     {.blockClick = true, .blockDrag = true, .clickClose = true, .dragClose = true, .blockCameraZoom = true}},
    {EPopPanelType::Bubble, {.clickClose = true}},
    {EPopPanelType::Mask, Modal},
    {EPopPanelType::Exclusive, {.blockClick = true, .clickClose = true, .blockCameraZoom = true}},
    {EPopPanelType::CanDragBlockClick, {.blockClick = true, .clickClose = true}},
    {EPopPanelType::AllMask, Modal},
    {EPopPanelType::AllMaskWithoutBlur, Modal},
    {EPopPanelType::PopUpMaskExclusive, {.blockClick = true, .blockDrag = true, .clickClose = true}},
    {EPopPanelType::AllMaskWithoutBlurWithEvent, Modal},
});

struct State {
    /// The current one first.
    std::vector<GroupPtr> Groups;
    GroupPtr CommonGroup;
    // A second owner of the first group, so that GetNormalGroupRoot finds it whichever group is in
    // front.
    GroupPtr NormalGroup;
    Ref<UICommonBluredBackground> Background;
    Ref<Engine::Camera> UICamera;
    int32_t OrderCounter = FirstAutoOrder;
};

State& GetState() {
    static Base::Immortal<State> s_State;
    return *s_State;
}

Ref<UICommonBluredBackground> LoadBackground() {
    const auto layout =
        ResourceMgr::LoadGameObject(KVNConfig::GameConfig::UIPrefabResRoot() + "Misc/CommonBluredBackground.prefab");
    if (!layout) {
        return nullptr;
    }
    const auto background = layout->GetComponent<UICommonBluredBackground>();
    // The prefab is there but lacks the component: nobody will hold the object, so it is unloaded
    // before giving up.
    if (!background) {
        ResourceMgr::Unload(layout.Get());
        return nullptr;
    }
    if (const auto canvas = layout->GetComponent<Engine::Canvas>()) {
        canvas->SetSortingOrder(static_cast<int>(ESortingOrder::BlurBackground));
    }
    if (const auto root = UIMgr::UIRoot()) {
        layout->GetTransform()->SetParent(root->GetTransform());
    }
    return background;
}

Ref<Engine::Camera> TakeUICamera() {
    const auto object = Engine::SceneObject::Find("UICamera");
    const auto camera = object ? object->GetComponent<Engine::Camera>() : nullptr;
    if (camera) {
        camera->SetEnabled(false);
    }
    return camera;
}

// The member argument is the caller's function name, for the warning. Without a canvas group
// nothing changes, not even the render-shown flag, so the flag does not claim a change that the
// canvas never made.
void SetCanvasShown(UIBase& ui, bool shown, std::string_view member) {
    const auto group = ui.gameObject() ? ui.gameObject()->GetComponent<Engine::CanvasGroup>() : nullptr;
    if (!group) {
        KVN_WARNING_IN(member, "[WndMgr] {0} should contains canvas group", ui.Name());
        return;
    }
    group->SetAlpha(shown ? 1 : 0);
    group->SetBlocksRaycasts(shown);
    ui.SetIsRenderShown(shown);
}

} // namespace

void WndMgr::Init() {
    State& state = GetState();
    // A background or camera that could not be had is tried again on the next Init; the groups
    // below are made just once, with CommonGroup as the mark.
    if (!state.Background) {
        state.Background = LoadBackground();
    }
    if (!state.UICamera) {
        state.UICamera = TakeUICamera();
    }
    GameAppBase::ApplicationPauseEvent.AddOnce(&ClearPopWindowQueue);
    if (state.CommonGroup) {
        return;
    }
    state.CommonGroup = std::make_shared<WndGroup>("Common");
    PushGroup("Normal");
    state.NormalGroup = CurGroup();
}

void WndMgr::ForgetAll() {
    GetState() = State();
}

void WndMgr::PushGroup(const std::string& name) {
    const GroupPtr current = CurGroup();
    if (current && current->Name() == name) {
        return;
    }
    KVN_LOG("WndMgr Push Group:{0}.", name);
    if (current) {
        current->OnLostFocus();
    }
    std::vector<GroupPtr>& groups = GetState().Groups;
    const auto found = std::ranges::find(groups, name, &WndGroup::Name);
    // A known group comes back as the same object. With B, A in the list, pushing A finds it,
    // takes it out and puts it first: A, B. The local pointer is a copy, so the group outlives its
    // removal, and for a new group the erase finds nothing.
    const GroupPtr group = found == groups.end() ? std::make_shared<WndGroup>(name) : *found;
    std::erase(groups, group);
    groups.insert(groups.begin(), group);
    group->OnFocus();
}

void WndMgr::PopGroup() {
    std::vector<GroupPtr>& groups = GetState().Groups;
    if (groups.size() <= 1) {
        D::Error("WndMgr PopGroup Error! Cur Has Only One Group.");
        return;
    }
    // Keeps the group alive for the two calls below. It leaves the list first, so CurGroup already
    // answers the next group while this one is torn down.
    const GroupPtr popped = groups.front();
    groups.erase(groups.begin());
    popped->OnLostFocus();
    popped->Destroy();
    const GroupPtr current = CurGroup();
    // The size check above left at least one group in the list, so there is a current one to
    // dereference.
    current->OnFocus();
    if (!current->BlocksZoom()) {
        EnableCameraZoom(true);
    }
}

GroupPtr WndMgr::CurGroup() {
    return GetState().Groups.empty() ? nullptr : GetState().Groups.front();
}

GroupPtr WndMgr::CommonGroup() {
    return GetState().CommonGroup;
}

Ref<Engine::SceneObject> WndMgr::GetNormalGroupRoot() {
    return GetState().NormalGroup ? GetState().NormalGroup->Root() : nullptr;
}

WindowPtr WndMgr::Show(const std::string& name, const WindowClass& type, UIDataPtr data) {
    // The data is moved out, which works because InCurGroup runs the operation at most once;
    // without a group it is dropped.
    return InCurGroup([&](WndGroup& group) { return group.Show(name, type, std::move(data)); });
}

void WndMgr::CheckPopPopWnd(std::string_view name) {
    InCurGroup([&](WndGroup& group) { group.CheckPopPopWnd(name); });
}

void WndMgr::ClearPopWindowQueue() {
    InCurGroup(std::mem_fn(&WndGroup::ClearPopWindowQueue));
}

void WndMgr::Hide(std::string_view name) {
    InCurGroup([&](WndGroup& group) { group.Hide(name); });
}

void WndMgr::Hide(const UIBase& ui) {
    InCurGroup([&](WndGroup& group) { group.Hide(ui); });
}

bool WndMgr::Pop() {
    return InCurGroup(std::mem_fn(&WndGroup::Pop));
}

void WndMgr::HideAllCurGroup() {
    InCurGroup(std::mem_fn(&WndGroup::HideAll));
}

void WndMgr::HideAll() {
    // Walks a copy, so a hide that pushes or pops groups does not disturb the loop.
    for (const GroupPtr& group : std::vector(GetState().Groups)) {
        group->HideAll();
    }
    ToggleCommonBlurredBackground(false);
    EnableCameraZoom(true);
    TriggerEventUIHideAll();
}

WindowPtr WndMgr::GetTop() {
    return InCurGroup(std::mem_fn(&WndGroup::GetTop));
}

WindowPtr WndMgr::Get(const WindowClass& type, std::string_view name) {
    return InCurGroup([&](WndGroup& group) { return group.Get(type, name); });
}

bool WndMgr::IsUIOnTop(const UIBase& menu) {
    return InCurGroup([&](WndGroup& group) { return group.IsUIOnTop(menu); });
}

int32_t WndMgr::GetFullScreenUICountCurGroup() {
    return InCurGroup(std::mem_fn(&WndGroup::GetFullScreenUICount));
}

int32_t WndMgr::GetFullScreenUICount() {
    int32_t count = 0;
    for (const GroupPtr& group : GetState().Groups) {
        count += group->GetFullScreenUICount();
    }
    return count;
}

bool WndMgr::IsAnyUIShown() {
    return std::ranges::any_of(GetState().Groups, &WndGroup::IsAnyUIShown);
}

bool WndMgr::IsUIStackEmpty() {
    // With no groups at all this is true, as all_of is over an empty list, while IsAnyUIShown is
    // false.
    return std::ranges::all_of(GetState().Groups, &WndGroup::IsUIStackEmpty);
}

bool WndMgr::Exist(std::optional<std::string_view> menuName, const UIBase* menu) {
    return std::ranges::any_of(GetState().Groups, [&](const GroupPtr& group) { return group->Exist(menuName, menu); });
}

std::string WndMgr::PrintShownUIName() {
    std::string names;
    for (const GroupPtr& group : GetState().Groups) {
        names += group->Name() + group->PrintShownUIName() + "\n";
    }
    return names;
}

WindowPtr WndMgr::AddProxy(const WindowClass& type, std::string_view name, UIDataPtr data, bool doShow) {
    return InCurGroup([&](WndGroup& group) { return group.AddProxy(type, name, std::move(data), doShow); });
}

bool WndMgr::RemoveProxy(std::string_view name, bool destroyGameObj) {
    return InCurGroup([&](WndGroup& group) { return group.RemoveProxy(name, destroyGameObj); });
}

WindowPtr WndMgr::GetProxy(std::string_view name) {
    return InCurGroup([&](WndGroup& group) { return group.GetProxy(name); });
}

int32_t WndMgr::Order() {
    // Post-increment: the first caller takes 100, the next 101. Numbers are not given back;
    // ForgetAll restarts the count.
    return GetState().OrderCounter++;
}

const UIOperationMode* WndMgr::GetUIRespCfg(EPopPanelType kind) noexcept {
    const auto found = std::ranges::find(InputModes, kind, &KindMode::Kind);
    return found == InputModes.end() ? nullptr : &found->Mode;
}

bool WndMgr::NeedBackgroundBlur(EPopPanelType kind) noexcept {
    using enum EPopPanelType;
    switch (kind) {
    case FullScreen:
    case PopUp:
    case Bubble:
    case PopUpMaskExclusive:
    case PopupNoMask:
    case CanDragBlockClick:
    case AllMaskWithoutBlur:
    case FullScreenAndCloseMapCamera:
        return false;
    // Blur is the default: a kind added to the enum blurs, and thereby blocks zoom, until it is
    // listed above.
    default:
        return true;
    }
}

// Blur alone is enough to block zoom, and the table can add to it. PopUp does not blur but its row
// sets blockCameraZoom, so the answer is true; PopupNoMask neither blurs nor has a row, so it is
// false.
bool WndMgr::IsNeedBlockZoom(EPopPanelType kind) noexcept {
    const UIOperationMode* mode = GetUIRespCfg(kind);
    return NeedBackgroundBlur(kind) || (mode && mode->blockCameraZoom);
}

bool WndMgr::IsBlurredBackgroundWnd(const UIBase* ui) {
    return ui && NeedBackgroundBlur(ui->PopPanelType());
}

void WndMgr::UICanvasHide(UIBase& ui) {
    SetCanvasShown(ui, false, __func__);
}

void WndMgr::UICanvasShow(UIBase& ui) {
    SetCanvasShown(ui, true, __func__);
}

Ref<UICommonBluredBackground> WndMgr::CommonBlurredBackground() {
    return GetState().Background;
}

void WndMgr::ToggleCommonBlurredBackground(bool show, bool reblur, const std::function<void()>& onToggle) {
    if (const auto background = CommonBlurredBackground(); background && show) {
        background->Show(reblur);
    } else if (background) {
        background->Hide();
    }
    // Called after hiding as well as showing, and even when there is no background to toggle.
    if (onToggle) {
        onToggle();
    }
}

bool WndMgr::IsCommonBlurredBackgroundShown() {
    return GetState().Background && GetState().Background->IsShow();
}

Ref<Engine::Camera> WndMgr::UICamera() {
    return GetState().UICamera;
}

void WndMgr::EnableCameraZoom(bool isEnable) {
    // While the block is set, requests to free and to stop the zoom are both dropped, not kept for
    // later.
    if (!s_BlockZoom) {
        GameCode::EnableMapZoom(isEnable);
    }
}

} // namespace KVN::UI
