#pragma once

#include "base/Event.h"
#include "base/async/Task.h"

#include <string>

namespace KVN {

/// Two scene names, and a progress from 0 to 1.
using SceneLoadingEvent = Base::Event<const std::string&, const std::string&, float>;

/// Loads one level scene, and one additive scene beside it. A load is refused while another runs. Main thread only.
class GameSceneMgr {
public:
    /// For a level: the current scene and the one requested before this one.
    static inline SceneLoadingEvent onSceneStartLoading;
    static inline SceneLoadingEvent onSceneLoading;
    /// A frame after the scene has been built.
    static inline SceneLoadingEvent onSceneLoaded;
    static inline SceneLoadingEvent onSceneUnloading;
    static inline SceneLoadingEvent onSceneUnloaded;

    /// Drops all listeners.
    static void Init();
    /// Forgets the current, target and additive scenes and any load under way, as a new process would; for code (and
    /// tests) that starts over while the process goes on. Listeners stay.
    static void StartAfresh();

    /// Replaces the loaded scenes; a failure fails the task. Levels ship with the application: `assetPath` is not used.
    static Base::Task<> LoadScene(std::string sceneName, bool async = true, std::string assetPath = {});
    /// Whether the request was accepted. The scene becomes the active one; a later failure is logged.
    static bool LoadAdditiveSceneAsync(const std::string& sceneName, const std::string& assetPath);
    static bool LoadAdditiveSceneSync(const std::string& sceneName, const std::string& assetPath);
    static Base::Task<> UnloadAdditiveSceneAsync(std::string sceneName);
    static void UnloadAdditiveSceneSync(std::string sceneName);

    [[nodiscard]] static bool IsLoading();
    [[nodiscard]] static float LoadingProgress();
    [[nodiscard]] static std::string CurrentLevelScene();
    [[nodiscard]] static std::string TargetLevelScene();

    /// Put a listener that does nothing on each event, and take it off.
    static void AddListener();
    static void RemoveListener();
};

} // namespace KVN
