#pragma once

#include "boot/screens/LoginUIProxy.h"
#include "core/timers/TimerManager.h"
#include "platform/engine/SceneObject.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>

namespace Engine {
class Slider;
class Text;
} // namespace Engine

namespace KVN {

class EventTriggerListener;

/// The progress screen of the boot and the login. It needs no window manager: its parts hang under the boot root.
/// Callers reach it through LoginUIProxy once the game has called Init. Main thread only.
class LogoLoading : public std::enable_shared_from_this<LogoLoading> {
public:
    using Object = Engine::Ref<Engine::SceneObject>;

    static constexpr std::string_view LogoPartLoading = "LogoLoading";
    static constexpr std::string_view LogoPartBackground = "BackgroundNew";
    static constexpr std::string_view LogoPartMessageBox = "LogoMessage";

    /// Glides forwards and jumps backwards.
    class TweenInfo {
    public:
        explicit TweenInfo(float duration) noexcept : m_Duration(duration) {}

        void Set(float start, float target) noexcept;
        void Advance(float deltaTime) noexcept { m_ElapsedTime += deltaTime; }
        [[nodiscard]] float Percentage() const noexcept;
        [[nodiscard]] float Value() const noexcept;

    private:
        float m_StartValue = 0;
        float m_TargetValue = 0;
        float m_ElapsedTime = 0;
        float m_Duration;
    };

    /// The switch-account button.
    Engine::Ref<EventTriggerListener> loginAccountListener;

    /// The live screen, or null.
    [[nodiscard]] static std::shared_ptr<LogoLoading> I();
    [[nodiscard]] static std::string LogoLoadingRoot();

    /// Binds the screen to LoginUIProxy, once however often it is called.
    static void Init();
    /// Forgets the screen and the parts loaded for it, with its timers and its frame update, as a new process would;
    /// for code (and tests) that starts over in a new scene while the process goes on. The bindings stay.
    static void StartAfresh();
    /// Creates the screen, its background and the message box, unless the screen exists.
    static void Prepare();
    /// The part from the boot scene, else from its layout; null, with an error logged, when there is neither.
    static Object Prepare(std::string_view partName);

    /// Calls off a hide or a release that is still to come.
    static void ShowLoading(float progress, std::string_view label = {},
                            std::string_view backgroundName = ::UI::LoginUIProxy::DefaultBackground);
    static void HideLoading(bool destroy = false, float delayHideTime = ::UI::LoginUIProxy::NoDelay);
    static void ShowBackground();
    static void RefreshBackground();
    [[nodiscard]] static bool IsProgressNone();
    static void ToggleNetworkErrorMark(bool show);
    static void SetNetProgress(::UI::LoginProgress progress);
    [[nodiscard]] static std::string GetResBuildRevision();

    /// Makes this the live screen, on that layout. A shared_ptr must own it.
    void Attach(Object object);
    void SetLabel(std::string_view text);
    /// In percent.
    void SetProgress(float progress);
    void SetVersion();
    /// Lights that many network lights.
    void SetNetProgress(int count);
    void SetDomesticEditionOnlyObjectsActive(bool active);
    void Destroy();
    /// A second later, frees the screen and every part but the message box.
    void Release();

    [[nodiscard]] Object gameObject() const noexcept { return m_GameObject; }
    [[nodiscard]] Object Background() const noexcept { return m_Background; }

private:
    static constexpr float TweenSeconds = 0.5f;

    void FindControls();
    void BindClicks();
    void Update(float deltaTime);
    void HideSwitchAccountFromInvaders();
    void SwitchBackground(std::string_view name);
    void Hide();
    void ReleaseNow();

    std::array<Object, 4> m_NetProgressMarks;
    Object m_GameObject;
    Engine::Ref<Engine::Slider> m_Slider;
    Engine::Ref<Engine::Text> m_Label;
    Object m_NetworkErrorMark;
    std::array<Object, 2> m_DomesticEditionOnlyObjects;
    Object m_AgeHintMessage;
    Engine::Ref<Engine::Text> m_VersionText;
    std::string m_ResVersion = " ";
    TweenInfo m_TweenInfo{TweenSeconds};
    int m_NetProgress = -1;
    Object m_Background;
    TimerManager::Handle m_HideTimer;
    TimerManager::Handle m_ReleaseTimer;
};

} // namespace KVN
