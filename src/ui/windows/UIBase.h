#pragma once

#include "base/Event.h"
#include "base/async/Cancellation.h"
#include "base/async/Routine.h"
#include "platform/engine/SceneObject.h"
#include "ui/widgets/events/UIEvent.h"
#include "ui/windows/UIData.h"
#include "ui/windows/WindowKinds.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Engine {
class Canvas;
class RectTransform;
} // namespace Engine

namespace KVN::UI {

class WndGroup;

using UILoadedEvent = Base::Delegate<void()>;

/// The base of every window: it loads a layout, runs the hooks, and releases the layout when it is destroyed.
/// A shared_ptr must own it; WndMgr and Create see to that. Handlers bound as `{this, &X::F}` hold it weakly.
/// Main thread only.
class UIBase : public std::enable_shared_from_this<UIBase> {
public:
    static inline Base::Event<UIBase&> OnWindowLoaded;
    /// Raised when a layout fails to arrive, before the window's group closes it.
    static inline Base::Event<UIBase&> OnWindowLoadFailed;
    /// The asset path of the window's layout.
    [[nodiscard]] std::string LayoutPath() const { return GetUIPrefabPath(assetPath()); }
    static inline Base::Event<UIBase&> OnWindowShow;
    static inline Base::Event<UIBase&> OnWindowHide;
    static inline Base::Event<UIBase&> OnUnregisterEvent;

    /// Raised each time a layout has arrived and been set up. Destroy drops the handlers.
    Base::Event<> UILoaded;

    UIBase(const UIBase&) = delete;
    UIBase& operator=(const UIBase&) = delete;
    virtual ~UIBase();

    /// A window in no group, initialised under the data's name and shown. The caller keeps it and destroys it.
    template <std::derived_from<UIBase> T>
    [[nodiscard]] static std::shared_ptr<T> Create(UIDataPtr slotData) {
        auto window = std::make_shared<T>();
        window->UIBase::OpenAlone(std::move(slotData));
        return window;
    }

    // Life cycle. A window of a group is shown and hidden through WndMgr, which calls these.

    void Initialize(std::string name, UIDataPtr data);
    /// Gets a layout again, in place of any still on its way. False while it has one.
    bool Restart();
    /// False when it has a layout or names none, and when a synchronous load fails. A synchronous load whose bundle
    /// is being fetched again, its copy found damaged, finishes once that fetch ends. A window whose layout fails to
    /// load is closed by its group.
    bool Load();
    void Show();
    void Hide();
    [[nodiscard]] Base::Routine HideWithAnimation();
    void Destroy(bool destroyGameObject = true);
    void Focus() { OnFocus(); }
    void LostFocus() { OnLostFocus(); }
    /// An Auto window takes a new order, above those taken so far.
    void RefreshOrder();

    virtual void OnReturn();
    virtual void Refresh() {}
    /// The window was open below the top and has been shown again; InitData is the new data.
    virtual void ReShow() {}

    // What a window class declares about itself.

    [[nodiscard]] virtual ESortingOrder SortingOrder() const { return ESortingOrder::Auto; }
    [[nodiscard]] virtual EPopPanelType PopPanelType() const { return m_PopPanelType; }
    virtual void SetPopPanelType(EPopPanelType kind) { m_PopPanelType = kind; }
    [[nodiscard]] virtual bool CanCloseByBluredBackground() const { return m_IsLoaded; }
    /// Whether a full-screen window above covers this one although it is not full-screen itself.
    [[nodiscard]] virtual bool NeedHideWhenShowFullScreen() const { return false; }
    [[nodiscard]] virtual bool NeedHideAnimation() const { return false; }
    /// While set, the next show calls Refresh.
    [[nodiscard]] virtual bool DirtyFlag() const { return m_DirtyFlag; }
    virtual void SetDirtyFlag(bool dirty) { m_DirtyFlag = dirty; }
    /// These two are for the game code; the framework reads neither.
    [[nodiscard]] virtual bool EnableCache() const { return m_EnableCache; }
    virtual void SetEnableCache(bool enable) { m_EnableCache = enable; }
    [[nodiscard]] virtual bool BreakOperation() const { return m_BreakOperation; }
    virtual void SetBreakOperation(bool breaks) { m_BreakOperation = breaks; }

    // State.

    [[nodiscard]] const std::string& Name() const noexcept { return m_Name; }
    [[nodiscard]] const UIDataPtr& InitData() const noexcept { return m_InitData; }
    void SetInitData(UIDataPtr data) { m_InitData = std::move(data); }
    /// Meant to be shown, whether or not its layout is there.
    [[nodiscard]] bool IsActive() const noexcept { return m_IsActive; }
    [[nodiscard]] bool IsLoading() const noexcept { return m_IsLoading; }
    void SetIsLoading(bool loading) noexcept { m_IsLoading = loading; }
    [[nodiscard]] bool IsLoaded() const noexcept { return m_IsLoaded; }
    [[nodiscard]] bool IsDestroyed() const noexcept { return m_IsDestroyed; }
    /// The manager has made its canvas group visible.
    [[nodiscard]] bool IsRenderShown() const noexcept { return m_IsRenderShown; }
    void SetIsRenderShown(bool shown) noexcept { m_IsRenderShown = shown; }
    /// Loaded, active and, when full-screen, not covered.
    [[nodiscard]] virtual bool IsLogicShown() const;
    [[nodiscard]] bool IsFullScreen() const;
    [[nodiscard]] bool IsAbsoluteFullScreen() const;
    /// Whether Update is called every frame.
    [[nodiscard]] bool UpdateEnable() const noexcept { return m_IsUpdateEnable; }
    void SetUpdateEnable(bool enable);

    // The layout.

    [[nodiscard]] Engine::Ref<Engine::SceneObject> gameObject() const noexcept { return m_GameObject; }
    [[nodiscard]] Engine::Ref<Engine::RectTransform> rectTransform() const noexcept { return m_RectTransform; }
    [[nodiscard]] Engine::Ref<Engine::Canvas> canvas() const noexcept { return m_Canvas; }
    /// 0, and not settable, without a canvas.
    [[nodiscard]] int32_t CanvasOrder() const;
    void SetCanvasOrder(int32_t order);
    /// Layout units to a screen pixel, as measured when the layout arrived.
    [[nodiscard]] Engine::Vector2 scale() const noexcept { return m_Scale; }

    // Pointer handlers. The object must carry an EventTriggerListener already.

    static void AddListener(EventTriggerType eventType, Engine::SceneObject* object, UIEvent::Handler handler);
    /// Replaces all handlers of that type.
    static void AddUniqListener(EventTriggerType eventType, Engine::SceneObject* object, UIEvent::Handler handler);
    static void RemoveListener(EventTriggerType eventType, Engine::SceneObject* object);
    /// Answers the child, or null when it has no listener.
    Engine::Ref<Engine::SceneObject> AddListener(EventTriggerType eventType, std::string_view childPath,
                                                 UIEvent::Handler handler);
    void AddListener(EventTriggerType eventType, std::string_view path, UIEvent::Handler handler,
                     Engine::Ref<Engine::SceneObject>& object) {
        object = AddListener(eventType, path, std::move(handler));
    }
    void RemoveListener(EventTriggerType eventType, std::string_view childPath);

    static void RegisterType();

protected:
    UIBase();

    /// The layout's name below the UI layout roots, without extension; empty for a window without one.
    [[nodiscard]] virtual std::string assetPath() const = 0;
    [[nodiscard]] virtual std::string GetUIPrefabPath(const std::string& name) const;
    [[nodiscard]] virtual bool SyncLoad() const { return false; }
    [[nodiscard]] virtual bool IsStandaloneWindow() const { return !assetPath().empty(); }
    [[nodiscard]] virtual bool IsNeedAddUIMask(EPopPanelType kind) const;

    /// Before anything is loaded.
    virtual void OnInit() {}
    virtual void OnLoad() = 0;
    /// Runs twice for a layout that is there at once: on its arrival, and when the group shows the window.
    virtual void OnShown() {}
    virtual void OnHidden() {}
    virtual void OnLostFocus() {}
    virtual void OnFocus() {}
    virtual void OnDestroyed() {}
    virtual void Update(float /*deltaTime*/) {}
    virtual void OnHideAnimation() {}
    [[nodiscard]] virtual bool IsHideAnimationDone() { return true; }

    void SetName(std::string name) { m_Name = std::move(name); }
    void SetIsActive(bool active) noexcept { m_IsActive = active; }
    [[nodiscard]] bool InitWithLoadedObj() const noexcept { return m_InitWithLoadedObj; }
    void SetInitWithLoadedObj(bool adopts) noexcept { m_InitWithLoadedObj = adopts; }
    /// Cancelled by Destroy. A restarted window gets a new one.
    [[nodiscard]] const Base::CancellationSource& WindowCancellationTokenSource();
    void UnregisterEvent() { OnUnregisterEvent.Raise(*this); }

    /// The layout itself for an empty path. With `fuzzy`, each name of "a/b" may lie at any depth below the last.
    [[nodiscard]] Engine::Ref<Engine::SceneObject> GetChild(std::string_view path, bool fuzzy = true) const;
    template <class T>
    [[nodiscard]] Engine::Ref<T> GetComponent(std::string_view path) const {
        const Engine::Ref<Engine::SceneObject> child = GetChild(path);
        return child ? child->GetComponent<T>() : nullptr;
    }
    void SetText(std::string_view childPath, std::string content);
    void ShowChild(std::string_view path, bool showOrHide);
    static void RemoveListener(EventTriggerType eventType, Engine::SceneObject* object,
                               const UIEvent::Handler& handler);
    static void RemoveListener(Engine::SceneObject* object);

private:
    friend class WndGroup;

    void OpenAlone(UIDataPtr slotData);
    /// One error for a call by path that found nothing to act on, naming the path and the layout.
    void ReportMissing(std::string_view failure, std::string_view path) const;
    void SetWndGroup(std::weak_ptr<WndGroup> group) noexcept { m_OwnerGroup = std::move(group); }
    void OnLoadFinished(Engine::Ref<Engine::SceneObject> layout, const std::string& path, uint32_t loadId);
    void Adopt(Engine::Ref<Engine::SceneObject> layout);
    void RunLoadHooks();
    void AddInputMask();
    void InternalShow();
    void InternalHide();
    void SetCameraEnable(bool enable);
    /// Lets the next pop-up of its group come; only the first call counts.
    void LeavePopQueue();
    [[nodiscard]] int32_t TakeOrder() const;
    static Base::Routine AwaitAnimatedHide(std::shared_ptr<UIBase> window);
    static Base::Routine AnimateHide(std::shared_ptr<UIBase> window);

    std::string m_Name;
    UIDataPtr m_InitData;
    std::weak_ptr<WndGroup> m_OwnerGroup;
    Engine::Ref<Engine::SceneObject> m_GameObject;
    Engine::Ref<Engine::RectTransform> m_RectTransform;
    Engine::Ref<Engine::Canvas> m_Canvas;
    Engine::Vector2 m_Scale{1};
    std::optional<Base::CancellationSource> m_CancellationTokenSource;
    EPopPanelType m_PopPanelType = EPopPanelType::Other;
    /// Only the latest load may deliver its layout.
    uint32_t m_LoadId = 0;
    bool m_EnableCache = false;
    bool m_BreakOperation = true;
    bool m_DirtyFlag = false;
    bool m_IsRenderShown = false;
    bool m_IsActive = false;
    bool m_IsLoading = false;
    bool m_IsLoaded = false;
    bool m_IsDestroyed = false;
    bool m_LoadFailed = false;
    bool m_LeftPopQueue = false;
    bool m_HasSetCamera = false;
    bool m_IsUpdateEnable = false;
    bool m_InitWithLoadedObj = false;
};

using WindowPtr = std::shared_ptr<UIBase>;

namespace UIBaseExtensions {

/// Layout units to a screen pixel; (1, 1) without a window or a layout.
[[nodiscard]] Engine::Vector2 GetCanvasScreenScale(const UIBase* window);

} // namespace UIBaseExtensions
} // namespace KVN::UI
