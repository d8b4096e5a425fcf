#pragma once

#include "base/OrderedMap.h"
#include "core/common/Text.h"
#include "core/containers/LinkedHashList.h"
#include "ui/windows/UIBase.h"
#include "ui/windows/WindowClass.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {
class CanvasGroup;
}

namespace KVN::UI {

/// One stack of windows, with a queue of pop-ups that are shown one at a time and with proxy windows, which stand
/// outside the stack. It creates a window to show it and destroys it when it is hidden. An empty name stands for the
/// class's short name. A shared_ptr must own it. Main thread only.
class WndGroup : public std::enable_shared_from_this<WndGroup> {
public:
    explicit WndGroup(std::string name);

    [[nodiscard]] const std::string& Name() const noexcept { return m_Name; }
    /// The parent of its windows' layouts.
    [[nodiscard]] Engine::Ref<Engine::SceneObject> Root() const noexcept { return m_Root; }

    /// An open window is brought to the top with the new data; one on top already is left as it is. Null, with an
    /// error logged, when a window of another class has the name.
    template <class T>
    std::shared_ptr<T> Show(std::string_view name = {}, UIDataPtr data = {}, bool hideAll = false) {
        return std::dynamic_pointer_cast<T>(ShowOrRaise(WindowClass::Of<T>(), name, std::move(data), hideAll));
    }
    /// An open window of that name is left as it is.
    WindowPtr Show(const std::string& name, const WindowClass& type, UIDataPtr data = {});
    WindowPtr Show(const WindowClass& type, UIDataPtr data = {}) { return Show(type.Name(), type, std::move(data)); }
    /// Shows it now, or once the pop-ups before it have closed, and then under its class's name.
    template <class T>
    void ShowPop(std::string_view name = {}, UIDataPtr data = {}) {
        ShowOrQueue(WindowClass::Of<T>(), name, std::move(data));
    }
    /// Shows the next pop-up if this is the name of the current one.
    void CheckPopPopWnd(std::string_view name);
    void ClearPopWindowQueue();

    /// The top window for an empty name. A window without a hide animation is gone when this returns.
    void Hide(std::string_view name = {});
    /// Falls back to the window's class name when no window is open under its own.
    void Hide(const UIBase& ui);
    template <class T>
    void Hide(std::string_view name = {}) {
        Hide(Common::NameOrType<T>(name));
    }
    /// Without animations, and without a thought for background, zoom or focus.
    void HideAll();
    /// Hides the top window, and says whether there was one.
    bool Pop();

    [[nodiscard]] WindowPtr GetTop() const;
    [[nodiscard]] WindowPtr GetShownTopUI() const { return GetTop(); }
    [[nodiscard]] WindowPtr Get(std::string_view name) const { return Get<UIBase>(name); }
    [[nodiscard]] WindowPtr Get(const WindowClass& type, std::string_view name = {}) const {
        return Find(type.NameOrDefault(name));
    }
    template <class T>
    [[nodiscard]] std::shared_ptr<T> Get(std::string_view name = {}) const {
        return std::dynamic_pointer_cast<T>(Find(Common::NameOrType<T>(name)));
    }
    template <class T>
    bool TryGet(std::string_view name, std::shared_ptr<T>& ret) const {
        ret = Get<T>(name);
        return ret != nullptr;
    }
    template <class T>
    bool TryGet(std::shared_ptr<T>& ret) const {
        return TryGet<T>({}, ret);
    }
    /// The first opened, whatever its name.
    template <class T>
    [[nodiscard]] std::shared_ptr<T> GetByType() const {
        return std::dynamic_pointer_cast<T>(First(m_AllUIsDict, &WindowClass::IsInstance<T>));
    }
    template <class T>
    [[nodiscard]] bool Contains() const {
        return GetByType<T>() != nullptr;
    }
    /// An empty name stands for that of `menu`; an absent one is never found.
    [[nodiscard]] bool Exist(std::optional<std::string_view> menuName, const UIBase* menu = nullptr) const;
    /// Windows above it that are not logically shown do not count.
    [[nodiscard]] bool IsUIOnTop(const UIBase& menu) const;
    [[nodiscard]] bool IsUIStackEmpty() const noexcept { return m_UIOrderStack.Count() == 0; }
    /// These three see only windows that are logically shown.
    [[nodiscard]] bool IsAnyUIShown() const;
    [[nodiscard]] int32_t GetFullScreenUICount() const;
    [[nodiscard]] std::string PrintShownUIName() const;

    /// Replaces a proxy of that name. The typed form logs what is thrown and answers null.
    WindowPtr AddProxy(const WindowClass& type, std::string_view name = {}, UIDataPtr data = {}, bool doShow = true);
    template <class T>
    std::shared_ptr<T> AddProxy(std::string_view name = {}, UIDataPtr data = {}, bool doShow = true) {
        return std::dynamic_pointer_cast<T>(TryAddProxy(WindowClass::Of<T>(), name, std::move(data), doShow));
    }
    bool RemoveProxy(std::string_view name, bool destroyGameObj = true);
    template <class T>
    bool RemoveProxy(std::string_view name = {}) {
        return RemoveProxy(Common::NameOrType<T>(name), true);
    }
    [[nodiscard]] WindowPtr GetProxy(std::string_view name) const;
    /// Here an empty name finds the first proxy that is a T.
    template <class T>
    [[nodiscard]] std::shared_ptr<T> GetProxy(std::string_view name = {}) const {
        return std::dynamic_pointer_cast<T>(name.empty() ? First(m_ProxyUIs, &WindowClass::IsInstance<T>)
                                                         : GetProxy(name));
    }

private:
    friend class UIBase;
    friend class WndMgr;

    using Windows = Base::OrderedMap<std::string, WindowPtr>;

    struct QueuedPop {
        WindowClass Type;
        UIDataPtr Data;
    };

    void OnLostFocus();
    void OnFocus();
    void Destroy();
    [[nodiscard]] bool BlocksZoom() const;

    [[nodiscard]] WindowPtr Find(std::string_view name) const;
    [[nodiscard]] static WindowPtr First(const Windows& windows, bool (*matches)(const UIBase&));
    /// A copy, top first, which hooks cannot invalidate.
    [[nodiscard]] std::vector<WindowPtr> Stack() const;

    WindowPtr ShowOrRaise(const WindowClass& type, std::string_view name, UIDataPtr data, bool hideAll);
    void ShowOrQueue(const WindowClass& type, std::string_view name, UIDataPtr data);
    void ShowAsCurrentPop(const std::string& name, const std::function<WindowPtr()>& show);
    WindowPtr TryAddProxy(const WindowClass& type, std::string_view name, UIDataPtr data, bool doShow);
    WindowPtr CreateWnd(const WindowClass& type);
    void DoShow(const std::string& name, const WindowPtr& window, UIDataPtr data);
    void DoRefreshLoadedMenu(const WindowPtr& window, UIDataPtr data);
    void DisplaceTop();
    void TakeOverScreen(UIBase& window, bool isInStack);
    void RestoreAfterHide();
    void CloseIfLoadFailed(const WindowPtr& window);
    void Unlist(const std::string& name);
    static Base::Routine DoHide(std::shared_ptr<WndGroup> group, std::string name, WindowPtr menu);

    std::string m_Name;
    Engine::Ref<Engine::SceneObject> m_Root;
    Engine::Ref<Engine::CanvasGroup> m_CanvasGroup;
    std::deque<QueuedPop> m_PopWindowQueue;
    /// The name that the current pop-up is shown under; empty when there is none.
    std::string m_CurPopName;
    /// A name is in both of these or in neither.
    Windows m_AllUIsDict;
    LinkedHashList<std::string> m_UIOrderStack;
    Windows m_ProxyUIs;
    bool m_IsDestroyed = false;
};

} // namespace KVN::UI
