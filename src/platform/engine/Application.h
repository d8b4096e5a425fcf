#pragma once

#include "base/Event.h"
#include "platform/engine/SystemLanguage.h"

#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class Component;

/// The numbers are reported to servers.
enum class PlatformKind { MacOS = 1, Windows = 2, IOS = 8, Android = 11, Linux = 13 };
enum class Reachability { None = 0, Carrier = 1, LocalNetwork = 2 };

/// What the host tells the application about itself. Folders have no trailing slash.
struct ApplicationConfig {
    PlatformKind Platform = PlatformKind::Android;
    bool IsEditor = false;
    bool IsPlaying = true;
    std::string ProductName = "KVN";
    std::string Identifier = "com.kvn.client";
    std::string Version = "1.0.0";
    /// The installed application's own data, read-only.
    std::string DataPath;
    /// Files shipped in the package as they are, read-only.
    std::string PackagePath;
    /// The player's data, which outlasts updates.
    std::string PersistentDataPath;
    /// The system may empty it between launches.
    std::string TemporaryCachePath;
    SystemLanguage Language = SystemLanguage::English;
    Reachability Network = Reachability::LocalNetwork;
    /// The link that started the application, or the last one it was sent since.
    std::string LaunchUrl;
    std::vector<std::string> CommandLine;
};

/// Facts about the running application, which any thread may read, and its events, raised on the main thread.
class Application {
public:
    /// Also creates the two writable folders.
    static void Configure(ApplicationConfig config);
    [[nodiscard]] static ApplicationConfig Config();

    [[nodiscard]] static PlatformKind Platform();
    static void SetPlatform(PlatformKind platform);
    /// "Android", "IOS", "Windows", "MacOS" or "Linux".
    [[nodiscard]] static std::string PlatformName();
    [[nodiscard]] static bool IsMobilePlatform();
    [[nodiscard]] static bool IsEditor();
    static void SetEditor(bool isEditor);
    [[nodiscard]] static bool IsPlaying();
    [[nodiscard]] static std::string ProductName();
    [[nodiscard]] static std::string Identifier();
    [[nodiscard]] static std::string Version();
    [[nodiscard]] static std::string DataPath();
    [[nodiscard]] static std::string PackagePath();
    [[nodiscard]] static std::string PersistentDataPath();
    /// Whether the persistent data folder is `folder`, without a copy of it: for readers that ask at every call.
    [[nodiscard]] static bool IsPersistentDataPath(std::string_view folder);
    [[nodiscard]] static std::string TemporaryCachePath();
    [[nodiscard]] static SystemLanguage Language();
    static void SetLanguage(SystemLanguage language);
    [[nodiscard]] static Reachability NetworkReachability();
    static void SetNetworkReachability(Reachability reachability);
    [[nodiscard]] static std::string LaunchUrl();
    [[nodiscard]] static std::vector<std::string> CommandLine();

    /// Asks the host, through OpenUrlRequested, to show the address outside the application.
    static void OpenUrl(const std::string& url);
    /// Asks the host to end the application after this frame.
    static void Quit(int exitCode = 0) noexcept;
    [[nodiscard]] static bool IsQuitRequested() noexcept;
    [[nodiscard]] static int ExitCode() noexcept;
    [[nodiscard]] static bool IsFocused() noexcept;
    [[nodiscard]] static bool IsPaused() noexcept;

    // The host's side: each tells the components and raises the event. Pausing also saves the preferences and tries
    // once more each write of a kept file that the disk refused.
    static void NotifyFocus(bool focused);
    static void NotifyPause(bool paused);
    static void NotifyLowMemory();
    static void NotifyDeepLink(const std::string& url);
    /// Once: tells the components, raises Quitting, destroys every scene's objects, saves the preferences and tries
    /// once more each write of a kept file that the disk refused.
    static void Shutdown();
    /// Forgets a quit, a shutdown, a pause and a loss of focus, so that each may come again, as in a new process: tests
    /// run one after another in one process.
    static void StartAfresh() noexcept;

    static inline Base::Event<bool> FocusChanged;
    static inline Base::Event<bool> PauseChanged;
    static inline Base::Event<> LowMemory;
    static inline Base::Event<const std::string&> DeepLinkActivated;
    static inline Base::Event<> Quitting;
    static inline Base::Event<const std::string&> OpenUrlRequested;

private:
    template <class... Args>
    static void TellComponents(void (Component::*hook)(Args...), Args... args);
};

} // namespace Engine
