/*
 * Runs scene loads and unloads as coroutines over one shared State record. A request passes
 * MayLoad, the scene is loaded at once or through an engine operation polled by Follow, and
 * AnnounceLoaded raises the closing event. References that keep additive bundles loaded are noted
 * by Hold and given back by Release, also when a load fails or a level replaces everything. The
 * records are updated in a set order around each event, because listeners may read them or ask for
 * another scene.
 */
#include "app/scenes/GameSceneMgr.h"

#include "base/Immortal.h"
#include "base/Renewable.h"
#include "core/log/D.h"
#include "platform/engine/Waits.h"
#include "platform/engine/assets/Asset.h"
#include "platform/engine/assets/SceneLoader.h"
#include "resources/facade/ResourceMgr.h"

#include <array>
#include <functional>
#include <map>

namespace KVN {
namespace {

using Base::Task;
using Engine::SceneLoader;
using Engine::SceneLoadMode;
using Operation = std::shared_ptr<Engine::AsyncOperation>;

class LoadingFlag;

struct State {
    // The flag's address says which load is running, so a load that was forgotten cannot pass for
    // a later one.
    const LoadingFlag* RunningLoad = nullptr;
    float Progress = 0;
    std::string CurrentLevel;
    std::string TargetLevel;
    std::string Additive;
    /// For each additive scene, the asset path whose reference keeps its bundle loaded while the scene is.
    std::map<std::string, std::string, std::less<>> Holding;
};

Base::Renewals& Renewal() {
    static Base::Immortal<Base::Renewals> s_Renewal;
    return *s_Renewal;
}

State& GetState() {
    static Base::Renewable<State> s_State(Renewal());
    return *s_State;
}

/// Holds IsLoading for one load, and lets go of it however that load ends.
class LoadingFlag {
public:
    LoadingFlag() noexcept { GetState().RunningLoad = this; }
    LoadingFlag(const LoadingFlag&) = delete;
    ~LoadingFlag() {
        // After Init or StartAfresh a new load may have put its own flag here while the old
        // coroutine still runs. The old one then ends without clearing the newer mark.
        if (GetState().RunningLoad == this) {
            GetState().RunningLoad = nullptr;
        }
    }
};

// Init, AddListener and RemoveListener all work from this list, so an event left out of it is
// neither cleared nor given the empty listener.
std::array<SceneLoadingEvent*, 5> AllEvents() {
    return {&GameSceneMgr::onSceneStartLoading, &GameSceneMgr::onSceneLoading, &GameSceneMgr::onSceneLoaded,
            &GameSceneMgr::onSceneUnloading, &GameSceneMgr::onSceneUnloaded};
}

void Ignore(const std::string&, const std::string&, float) {}

/// Gives back the reference that kept the scene's bundle loaded, if one does.
void Release(const std::string& sceneName) {
    State& state = GetState();
    if (const auto held = state.Holding.find(sceneName); held != state.Holding.end()) {
        // The copy is needed because erasing the entry destroys the string that Unload is about to
        // read.
        const std::string path = held->second;
        state.Holding.erase(held);
        ResourceMgr::Unload(path);
    }
}

/// Keeps the reference that the load of `assetPath` took while the scene is loaded (a scene's handle holds no object
/// to tell a load that worked from one that failed). A load of the scene gives back what the last one held first, so
/// that a failed one is read anew.
void Hold(const std::string& sceneName, std::string assetPath) {
    // With an empty path nothing is recorded, so Release has nothing to give back later. The
    // emplace keeps an existing entry, which is why both additive loads call Release first.
    if (!assetPath.empty()) {
        GetState().Holding.emplace(sceneName, std::move(assetPath));
    }
}

void Forget(std::string& remembered, const std::string& sceneName) {
    if (remembered == sceneName) {
        remembered.clear();
    }
}

// Only the refusal during another load is logged; an empty name or one that is already loaded is
// refused silently. The default argument is evaluated at the call, so the warning names the
// calling function.
bool MayLoad(const std::string& sceneName, const std::string& loaded, std::string_view caller = __builtin_FUNCTION()) {
    if (GameSceneMgr::IsLoading()) {
        KVN_WARNING_IN(caller, "场景 {0} 申请加载失败，当前尚未完成 {1} 场景的加载操作.\n", sceneName,
                       GetState().TargetLevel);
        return false;
    }
    return !sceneName.empty() && sceneName != loaded;
}

// Looks at the operation once a frame and reports only changes, starting from 0: readings of 0,
// 0.4, 0.4 and 0.9 give two reports, 0.4 and 0.9.
Task<> Follow(Operation operation, std::function<void(float)> onProgress) {
    const Task<> done = operation->AsTask();
    for (float reported = 0; !done.IsCompleted();) {
        co_await Engine::NextFrame();
        if (operation->Progress() != reported) {
            onProgress(reported = operation->Progress());
        }
    }
    done.Result();
}

// The names are taken by value because the coroutine and its callback use them after the caller's
// strings may be gone.
Task<> LoadWithProgress(std::string from, std::string sceneName, SceneLoadMode mode) {
    const Operation operation = SceneLoader::LoadAsync(sceneName, mode);
    if (!operation) {
        throw Base::FileNotFoundException("The scene '" + sceneName + "' cannot be loaded.");
    }
    co_await Follow(operation, [from, sceneName](float progress) {
        // Stored before the event, so that a listener calling LoadingProgress() reads the figure
        // it was passed.
        GetState().Progress = progress;
        GameSceneMgr::onSceneLoading.Raise(from, sceneName, progress);
    });
}

void AnnounceLoaded(const std::string& sceneName) {
    // The finished load has already let go of its flag. If one is set here, another load has
    // begun, and its progress must not jump to 1.
    if (!GameSceneMgr::IsLoading()) {
        GetState().Progress = 1;
    }
    GameSceneMgr::onSceneLoaded.Raise(sceneName, sceneName, 1);
}

Task<> DoLoadScene(std::string sceneName, bool async) {
    const LoadingFlag loading;
    State& state = GetState();
    state.TargetLevel = sceneName;
    state.Progress = 0;
    if (async) {
        co_await LoadWithProgress(state.CurrentLevel, sceneName, SceneLoadMode::Single);
    } else {
        SceneLoader::Load(sceneName, SceneLoadMode::Single);
    }
    // Reached only when the load succeeded; a failed one leaves the additive scene and its held
    // references on record.
    state.Additive.clear();
    // The single scene has replaced every additive one.
    while (!state.Holding.empty()) {
        // Passes a copy, since Release erases the entry that owns the key.
        Release(std::string(state.Holding.begin()->first));
    }
    Engine::UnloadUnusedAssets();
    co_await Engine::NextFrame();
}

// Both load the asset only to bring in the bundle that holds the scene, and hold it while the scene is loaded.
Task<> DoLoadAdditiveSceneAsync(std::string sceneName, std::string assetPath) {
    // Set before the asset is loaded, so that other requests are refused during that wait as well.
    const LoadingFlag loading;
    GetState().Progress = 0;
    GameSceneMgr::onSceneStartLoading.Raise(sceneName, sceneName, 0);
    Release(sceneName);
    co_await ResourceMgr::LoadResourceAsync<Engine::Object>(assetPath, true);
    // Recorded once the asset load has succeeded. If the scene load then fails, LoadAdditive gives
    // the reference back.
    Hold(sceneName, std::move(assetPath));
    co_await LoadWithProgress(sceneName, sceneName, SceneLoadMode::Additive);
    co_await Engine::NextFrame();
}

Task<> DoLoadAdditiveSceneSync(std::string sceneName, std::string assetPath) {
    Release(sceneName);
    ResourceMgr::LoadResource<Engine::Object>(assetPath);
    Hold(sceneName, std::move(assetPath));
    GetState().Progress = 1;
    SceneLoader::Load(sceneName, SceneLoadMode::Additive);
    co_await Engine::NextFrame();
}

Task<> LoadAdditive(Task<> (*load)(std::string, std::string), std::string sceneName, std::string assetPath) {
    // Noted before the load, so that a second request for the same scene is refused even in the
    // synchronous case, which sets no LoadingFlag. A failure takes the name back, unless another
    // scene has been noted since.
    GetState().Additive = sceneName;
    try {
        co_await load(sceneName, assetPath);
    } catch (...) {
        Forget(GetState().Additive, sceneName);
        Release(sceneName);
        throw;
    }
    if (const auto scene = Engine::Scene::Find(sceneName)) {
        Engine::Scene::SetActive(*scene);
    }
    AnnounceLoaded(sceneName);
}

// The additive name and the reference go before the event, so a listener may ask for the same
// scene again. CurrentLevel is cleared after it, so a listener can still read the old value.
void OnSceneUnloaded(const std::string& sceneName) {
    Forget(GetState().Additive, sceneName);
    Release(sceneName);
    GameSceneMgr::onSceneUnloaded.Raise(sceneName, sceneName, 1);
    Forget(GetState().CurrentLevel, sceneName);
}

} // namespace

void GameSceneMgr::Init() {
    GetState().RunningLoad = nullptr;
    for (SceneLoadingEvent* event : AllEvents()) {
        event->Clear();
    }
}

void GameSceneMgr::StartAfresh() {
    Renewal().RenewAll();
}

Task<> GameSceneMgr::LoadScene(std::string sceneName, bool async, std::string) {
    if (!MayLoad(sceneName, GetState().CurrentLevel)) {
        co_return;
    }
    // With level A loaded and B requested, listeners get (A, A, 0) here, because the target
    // changes only in DoLoadScene. Progress then comes as (A, B, p), and the end as (B, B, 1).
    onSceneStartLoading.Raise(CurrentLevelScene(), TargetLevelScene(), 0);
    co_await DoLoadScene(sceneName, async);
    // Set only on success: after a failure CurrentLevel still names the old level, while
    // TargetLevel names the one that failed.
    GetState().CurrentLevel = sceneName;
    AnnounceLoaded(sceneName);
}

bool GameSceneMgr::LoadAdditiveSceneAsync(const std::string& sceneName, const std::string& assetPath) {
    if (!MayLoad(sceneName, GetState().Additive)) {
        return false;
    }
    LoadAdditive(&DoLoadAdditiveSceneAsync, sceneName, assetPath).Forget();
    return true;
}

bool GameSceneMgr::LoadAdditiveSceneSync(const std::string& sceneName, const std::string& assetPath) {
    if (!MayLoad(sceneName, GetState().Additive)) {
        return false;
    }
    LoadAdditive(&DoLoadAdditiveSceneSync, sceneName, assetPath).Forget();
    return true;
}

Task<> GameSceneMgr::UnloadAdditiveSceneAsync(std::string sceneName) {
    // Without an operation there is nothing to follow, but the records are still cleared and
    // onSceneUnloaded is still raised.
    if (const Operation operation = SceneLoader::UnloadAsync(sceneName)) {
        co_await Follow(operation,
                        [sceneName](float progress) { onSceneUnloading.Raise(sceneName, sceneName, progress); });
    }
    OnSceneUnloaded(sceneName);
}

void GameSceneMgr::UnloadAdditiveSceneSync(std::string sceneName) {
    SceneLoader::Unload(sceneName);
    OnSceneUnloaded(sceneName);
}

bool GameSceneMgr::IsLoading() {
    return GetState().RunningLoad != nullptr;
}

float GameSceneMgr::LoadingProgress() {
    return GetState().Progress;
}

std::string GameSceneMgr::CurrentLevelScene() {
    return GetState().CurrentLevel;
}

std::string GameSceneMgr::TargetLevelScene() {
    return GetState().TargetLevel;
}

void GameSceneMgr::AddListener() {
    for (SceneLoadingEvent* event : AllEvents()) {
        event->Add(&Ignore);
    }
}

void GameSceneMgr::RemoveListener() {
    for (SceneLoadingEvent* event : AllEvents()) {
        event->Remove(&Ignore);
    }
}

} // namespace KVN
