#pragma once

#include "ui/windows/WndGroup.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace Engine {
class Camera;
}

namespace KVN::UI {

class UICommonBluredBackground;

/// Keeps a stack of window groups and what they share. Most operations are those of the current group, see WndGroup;
/// before Init they do nothing and answer null or false. Hiding needs a CoroutineMgr. Main thread only.
class WndMgr {
public:
    /// A hide has left no window of its group logically shown.
    static inline Base::Event<> OnUIStackEmpty;
    /// Raised by the typed shows: twice by the manager's, once by a group's.
    static inline Base::Event<> OnShowUI;
    static inline Base::Event<> OnUIHideAll;

    /// Call UIMgr::Initialize first. A second call keeps what exists.
    static void Init();
    /// Windows stay open.
    static void DeInit() { ClearPopWindowQueue(); }
    /// Lets go of every group and its windows, unhidden, and of what they share, as before the first Init: for tests
    /// that run one after another in one process, whose objects are gone already.
    static void ForgetAll();

    // Groups.

    /// Brings the group of that name to the front, creating it if need be. The others are invisible and inert.
    static void PushGroup(const std::string& name);
    /// Destroys the current group, unless it is the only one.
    static void PopGroup();
    [[nodiscard]] static std::shared_ptr<WndGroup> CurGroup();
    [[nodiscard]] static Engine::Ref<Engine::SceneObject> GetNormalGroupRoot();

    // Showing and hiding.

    template <class T>
    static std::shared_ptr<T> Show(std::string_view name = {}, UIDataPtr data = {}, bool hideAll = false) {
        TriggerEventShowUI();
        return InCurGroup([&](WndGroup& group) { return group.Show<T>(name, std::move(data), hideAll); });
    }
    template <class T>
    static std::shared_ptr<T> Show(UIDataPtr data, bool hideAll = false) {
        return Show<T>(std::string_view(), std::move(data), hideAll);
    }
    static WindowPtr Show(const std::string& name, const WindowClass& type, UIDataPtr data = {});
    static WindowPtr Show(const WindowClass& type, UIDataPtr data = {}) {
        return Show(type.Name(), type, std::move(data));
    }
    template <class T>
    static void ShowPop(std::string_view name = {}, UIDataPtr data = {}) {
        InCurGroup([&](WndGroup& group) { group.ShowPop<T>(name, std::move(data)); });
    }
    template <class T>
    static void ShowPop(UIDataPtr data) {
        ShowPop<T>(std::string_view(), std::move(data));
    }
    static void CheckPopPopWnd(std::string_view name);
    static void ClearPopWindowQueue();

    static void Hide(std::string_view name = {});
    static void Hide(const UIBase& ui);
    template <class T>
    static void Hide(std::string_view name = {}) {
        Hide(Common::NameOrType<T>(name));
    }
    static bool Pop();
    static void HideAllCurGroup();
    /// In every group of the stack; it also drops the background and frees the zoom.
    static void HideAll();

    // Questions to the current group.

    [[nodiscard]] static WindowPtr GetTop();
    [[nodiscard]] static WindowPtr GetShownTopUI() { return GetTop(); }
    [[nodiscard]] static WindowPtr Get(std::string_view name) { return Get<UIBase>(name); }
    [[nodiscard]] static WindowPtr Get(const WindowClass& type, std::string_view name = {});
    template <class T>
    [[nodiscard]] static std::shared_ptr<T> Get(std::string_view name = {}) {
        return InCurGroup([&](WndGroup& group) { return group.Get<T>(name); });
    }
    template <class T>
    static bool TryGet(std::string_view name, std::shared_ptr<T>& ret) {
        ret = Get<T>(name);
        return ret != nullptr;
    }
    template <class T>
    static bool TryGet(std::shared_ptr<T>& ret) {
        return TryGet<T>({}, ret);
    }
    template <class T>
    [[nodiscard]] static std::shared_ptr<T> GetByType() {
        return InCurGroup([](WndGroup& group) { return group.GetByType<T>(); });
    }
    template <class T>
    [[nodiscard]] static bool Contains() {
        return GetByType<T>() != nullptr;
    }
    [[nodiscard]] static bool IsUIOnTop(const UIBase& menu);
    [[nodiscard]] static int32_t GetFullScreenUICountCurGroup();

    // Questions to every group of the stack.

    [[nodiscard]] static int32_t GetFullScreenUICount();
    [[nodiscard]] static bool IsAnyUIShown();
    [[nodiscard]] static bool IsUIStackEmpty();
    [[nodiscard]] static bool Exist(std::optional<std::string_view> menuName, const UIBase* menu = nullptr);
    [[nodiscard]] static std::string PrintShownUIName();

    // Proxy windows.

    static WindowPtr AddProxy(const WindowClass& type, std::string_view name = {}, UIDataPtr data = {},
                              bool doShow = true);
    template <class T>
    static std::shared_ptr<T> AddProxy(std::string_view name = {}, UIDataPtr data = {}, bool doShow = true) {
        return InCurGroup([&](WndGroup& group) { return group.AddProxy<T>(name, std::move(data), doShow); });
    }
    /// The common group stands outside the stack: HideAll and group switches leave its proxies alone.
    template <class T>
    static std::shared_ptr<T> AddProxyToCommonGroup(std::string_view name = {}, UIDataPtr data = {},
                                                    bool doShow = true) {
        const std::shared_ptr<WndGroup> group = CommonGroup();
        return group ? group->AddProxy<T>(name, std::move(data), doShow) : nullptr;
    }
    static bool RemoveProxy(std::string_view name, bool destroyGameObj = true);
    template <class T>
    static bool RemoveProxy(std::string_view name = {}) {
        return RemoveProxy(Common::NameOrType<T>(name), true);
    }
    [[nodiscard]] static WindowPtr GetProxy(std::string_view name);
    template <class T>
    [[nodiscard]] static std::shared_ptr<T> GetProxy(std::string_view name = {}) {
        return InCurGroup([&](WndGroup& group) { return group.GetProxy<T>(name); });
    }

    // What the groups share.

    /// Takes the next automatic drawing order.
    static int32_t Order();
    /// Null for a kind without an input mask.
    [[nodiscard]] static const UIOperationMode* GetUIRespCfg(EPopPanelType kind) noexcept;
    [[nodiscard]] static bool NeedBackgroundBlur(EPopPanelType kind) noexcept;
    [[nodiscard]] static bool IsNeedBlockZoom(EPopPanelType kind) noexcept;
    [[nodiscard]] static bool IsBlurredBackgroundWnd(const UIBase* ui);
    /// Make a window's canvas group invisible and click-through, and undo that.
    static void UICanvasHide(UIBase& ui);
    static void UICanvasShow(UIBase& ui);

    [[nodiscard]] static Engine::Ref<UICommonBluredBackground> CommonBlurredBackground();
    static void ToggleCommonBlurredBackground(bool show, bool reblur = false,
                                              const std::function<void()>& onToggle = {});
    [[nodiscard]] static bool IsCommonBlurredBackgroundShown();
    [[nodiscard]] static Engine::Ref<Engine::Camera> UICamera();

    /// Asks the game code's map camera, except during the tutorial and while BlockZoom is set.
    static void EnableCameraZoom(bool isEnable);
    [[nodiscard]] static bool BlockZoom() noexcept { return s_BlockZoom; }
    static void SetBlockZoom(bool block) noexcept { s_BlockZoom = block; }
    /// For the game code; the manager never reads it.
    [[nodiscard]] static bool EnableUICache() noexcept { return s_EnableUICache; }
    static void SetEnableUICache(bool enable) noexcept { s_EnableUICache = enable; }

    static void TriggerEventUIStackEmpty() { OnUIStackEmpty.Raise(); }
    static void TriggerEventShowUI() { OnShowUI.Raise(); }
    static void TriggerEventUIHideAll() { OnUIHideAll.Raise(); }

private:
    [[nodiscard]] static std::shared_ptr<WndGroup> CommonGroup();

    /// Holds the group for the call, which may pop it.
    template <class Operation, class Result = std::invoke_result_t<Operation, WndGroup&>>
    static Result InCurGroup(const Operation& operation) {
        const std::shared_ptr<WndGroup> group = CurGroup();
        return group ? operation(*group) : Result();
    }

    static inline bool s_BlockZoom = false;
    static inline bool s_EnableUICache = false;
};

} // namespace KVN::UI
