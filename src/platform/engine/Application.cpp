#include "platform/engine/Application.h"

#include "base/Immortal.h"
#include "base/io/File.h"
#include "base/io/KeptFile.h"
#include "base/io/Path.h"
#include "base/text/Format.h"
#include "platform/engine/Guarded.h"
#include "platform/engine/Log.h"
#include "platform/engine/Preferences.h"
#include "platform/engine/Scene.h"

#include <atomic>

namespace Engine {
namespace {

std::atomic<bool> s_QuitRequested = false;
std::atomic<int> s_ExitCode = 0;
std::atomic<bool> s_Quitting = false;
std::atomic<bool> s_Focused = true;
std::atomic<bool> s_Paused = false;

Guarded<ApplicationConfig>& Facts() {
    static Base::Immortal<Guarded<ApplicationConfig>> s_Facts;
    return *s_Facts;
}

void CreateFolder(const std::string& path) {
    if (!path.empty()) {
        Base::Directory::Create(path);
        // The folder is the application's own: one that its owner may not enter hides everything that it keeps.
        Base::Directory::GiveOwnerRights(path);
    }
}

/// The cache folder's content may be made again, so a file in its place is removed; and a start does not fail for want
/// of it, as on a full disk: whoever writes there later says so.
void CreateCacheFolder(const std::string& path) {
    if (path.empty()) {
        return;
    }
    Base::Directory::ClearWayDownTo(path, Base::Path::Combine(path, "entry"));
    try {
        Base::Directory::Create(path);
    } catch (const Base::IOException& error) {
        Log::Warning(Base::Format("The cache folder cannot be made: {0}", error.Message()));
    }
}

} // namespace

void Application::Configure(ApplicationConfig config) {
    // Kept files lie in these two, whose rights are the application's own, and nowhere else.
    Base::KeptFile::SetOwnFolders({config.PersistentDataPath, config.TemporaryCachePath});
    CreateFolder(config.PersistentDataPath);
    CreateCacheFolder(config.TemporaryCachePath);
    // A write cut short by a kill leaves its temporary copy behind.
    for (const std::string* folder : {&config.PersistentDataPath, &config.TemporaryCachePath}) {
        if (!folder->empty()) {
            Base::File::RemoveStaleTemporaries(*folder);
        }
    }
    Facts().Edit([&](ApplicationConfig& facts) { facts = std::move(config); });
}

ApplicationConfig Application::Config() {
    return Facts().Read();
}

PlatformKind Application::Platform() {
    return Facts().Read(&ApplicationConfig::Platform);
}

void Application::SetPlatform(PlatformKind platform) {
    Facts().Set(&ApplicationConfig::Platform, platform);
}

bool Application::IsEditor() {
    return Facts().Read(&ApplicationConfig::IsEditor);
}

void Application::SetEditor(bool isEditor) {
    Facts().Set(&ApplicationConfig::IsEditor, isEditor);
}

bool Application::IsPlaying() {
    return Facts().Read(&ApplicationConfig::IsPlaying);
}

std::string Application::ProductName() {
    return Facts().Read(&ApplicationConfig::ProductName);
}

std::string Application::Identifier() {
    return Facts().Read(&ApplicationConfig::Identifier);
}

std::string Application::Version() {
    return Facts().Read(&ApplicationConfig::Version);
}

std::string Application::DataPath() {
    return Facts().Read(&ApplicationConfig::DataPath);
}

std::string Application::PackagePath() {
    return Facts().Read(&ApplicationConfig::PackagePath);
}

std::string Application::PersistentDataPath() {
    return Facts().Read(&ApplicationConfig::PersistentDataPath);
}

bool Application::IsPersistentDataPath(std::string_view folder) {
    return Facts().Read([folder](const ApplicationConfig& facts) { return facts.PersistentDataPath == folder; });
}

std::string Application::TemporaryCachePath() {
    return Facts().Read(&ApplicationConfig::TemporaryCachePath);
}

std::string Application::LaunchUrl() {
    return Facts().Read(&ApplicationConfig::LaunchUrl);
}

SystemLanguage Application::Language() {
    return Facts().Read(&ApplicationConfig::Language);
}

void Application::SetLanguage(SystemLanguage language) {
    Facts().Set(&ApplicationConfig::Language, language);
}

Reachability Application::NetworkReachability() {
    return Facts().Read(&ApplicationConfig::Network);
}

void Application::SetNetworkReachability(Reachability reachability) {
    Facts().Set(&ApplicationConfig::Network, reachability);
}

std::vector<std::string> Application::CommandLine() {
    return Facts().Read(&ApplicationConfig::CommandLine);
}

std::string Application::PlatformName() {
    switch (Platform()) {
    case PlatformKind::MacOS:
        return "MacOS";
    case PlatformKind::Windows:
        return "Windows";
    case PlatformKind::IOS:
        return "IOS";
    case PlatformKind::Android:
        return "Android";
    case PlatformKind::Linux:
        return "Linux";
    }
    return {};
}

bool Application::IsMobilePlatform() {
    return Platform() == PlatformKind::Android || Platform() == PlatformKind::IOS;
}

void Application::OpenUrl(const std::string& url) {
    RaiseLogged(OpenUrlRequested, url);
}

void Application::Quit(int exitCode) noexcept {
    s_ExitCode = exitCode;
    s_QuitRequested = true;
}

bool Application::IsQuitRequested() noexcept {
    return s_QuitRequested;
}

int Application::ExitCode() noexcept {
    return s_ExitCode;
}

bool Application::IsFocused() noexcept {
    return s_Focused;
}

bool Application::IsPaused() noexcept {
    return s_Paused;
}

template <class... Args>
void Application::TellComponents(void (Component::*hook)(Args...), Args... args) {
    for (SceneObject* object : AllObjectsOfType<SceneObject>()) {
        if (object != nullptr) {
            object->Notify([&](Component& component) { (component.*hook)(args...); });
        }
    }
}

void Application::NotifyFocus(bool focused) {
    if (s_Focused.exchange(focused) != focused) {
        TellComponents(&Component::OnApplicationFocus, focused);
        RaiseLogged(FocusChanged, focused);
    }
}

void Application::NotifyPause(bool paused) {
    if (s_Paused.exchange(paused) == paused) {
        return;
    }
    TellComponents(&Component::OnApplicationPause, paused);
    RaiseLogged(PauseChanged, paused);
    if (paused) {
        // A paused application may be killed without another word: the preferences are saved, and each write of a kept
        // file that a full disk refused is tried once more, as the disk may take it now and no later retry may come.
        LogExceptions(&Preferences::Save);
        (void)Base::KeptFile::RetryHeld();
    }
}

void Application::NotifyLowMemory() {
    RaiseLogged(LowMemory);
}

void Application::NotifyDeepLink(const std::string& url) {
    Facts().Set(&ApplicationConfig::LaunchUrl, url);
    RaiseLogged(DeepLinkActivated, url);
}

void Application::Shutdown() {
    if (s_Quitting.exchange(true)) {
        return;
    }
    TellComponents(&Component::OnApplicationQuit);
    RaiseLogged(Quitting);
    for (const Ref<Scene>& scene : Scene::All()) {
        DestroyImmediate(scene);
    }
    for (const Ref<SceneObject>& root : Scene::Persistent()->Roots()) {
        DestroyImmediate(root);
    }
    LogExceptions(&Preferences::Save);
    // A write that a full disk refused is tried again every few seconds while the game runs; one refused since the
    // last try would be lost with the process, though the disk may take it now.
    if (const size_t held = Base::KeptFile::RetryHeld(); held > 0) {
        Log::Error(
            Base::Format("The disk still refuses writes of kept files as the game quits; {0} of them are lost", held));
    }
}

void Application::StartAfresh() noexcept {
    s_QuitRequested = false;
    s_ExitCode = 0;
    s_Quitting = false;
    s_Focused = true;
    s_Paused = false;
}

} // namespace Engine
