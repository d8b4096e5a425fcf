/*
 * Turns template asset paths into entity instances, building one template per path and
 * instantiating it for each request. A synchronous request runs through asset, template and
 * instance at once. An asynchronous one awaits the asset in a coroutine, joins a queue and is
 * finished by the per-frame update, which then sweeps out paths whose use count has dropped to
 * zero. Both routes share one static state and the same template records, and a world's alive
 * token is checked before a stored world pointer is followed. The second namespace starts and
 * stops this manager together with the template generator and decides how instances are destroyed.
 */
#include "world/vertexanim/EcsResourceMgr.h"

#include "base/async/Task.h"
#include "base/text/Format.h"
#include "core/log/D.h"
#include "core/update/FrameUpdateRegistry.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "resources/facade/ResourceMgr.h"
#include "world/vertexanim/VertexAnimationEntityGenerator.h"

#include <deque>
#include <map>

namespace TroopCore {

namespace {

using EcsVertexAnimation::VertexAnimationEntityGenerator;
using Engine::Entities::Entity;
using Engine::Entities::World;
using TemplateAsset = EcsVertexAnimation::EcsBakedEntityTemplateData;

// Registering and unregistering must use the same key, or DeInit would leave the update running.
constexpr const char* ListenerKey = "EcsResourceLoader";

// A request whose asset has arrived and which waits for OnUpdate. While queued it holds one use of
// its path, so the sweep cannot unload the asset before its turn; ProcessGenerationTask gives that
// use back.
struct GenerationTask {
    std::string assetPath;
    Engine::Ref<TemplateAsset> data;
    World* world;
    std::weak_ptr<const void> worldAlive;
    std::function<void(Entity)> onLoaded;
};

struct TemplateRecord {
    Entity entity;
    World* world;
    // Weak, so a record does not keep its world alive; once it has expired, the raw pointer above
    // must not be followed.
    std::weak_ptr<const void> worldAlive;
};

// Callbacks and running totals survive Init and DeInit, which reset only the session's own queue
// and maps.
struct ManagerState {
    // Merely reported by IsRunning; the per-frame work stops by being unregistered, not by this
    // flag.
    bool Running = false;
    // Bumped by Init and DeInit, so that a load begun before either ends without touching what came after.
    uint64_t Session = 0;
    std::deque<GenerationTask> Queue;
    float CurrentFrameTime = 0;
    // Restarted only in an update that finds the queue filled, so after idle frames it still shows
    // the last frame that had work.
    int32_t CurrentFrameProcessedTasks = 0;
    int32_t TotalProcessedTasks = 0;
    float TotalProcessingTime = 0;
    EcsResourceMgr::LoadedCallback OnLoaded;
    EcsResourceMgr::UnloadCallback OnUnloaded;
    std::map<std::string, TemplateRecord> Templates;
    std::map<std::string, Engine::Ref<TemplateAsset>> Data;
    // Insertion order is the order of unloading; the map keeps paths sorted, which is as stable.
    std::map<std::string, int32_t> ReferenceCnt;
    // Scratch list of OnUpdate, kept here so that its storage is reused from frame to frame.
    std::vector<std::string> Unloaded;
};

ManagerState& State() {
    static ManagerState state;
    return state;
}

void OnTemplateLoaded(World& world, const std::string& assetPath, Entity templateEntity, const TemplateAsset& data) {
    ManagerState& state = State();
    // The listener runs before the record is stored, so HasTemplate does not yet report this
    // template from inside it.
    if (state.OnLoaded) {
        state.OnLoaded(world, templateEntity, data);
    }
    state.Templates[assetPath] = {templateEntity, &world, world.AliveToken()};
}

// The template of a path, unless the world it was built in has been disposed of: then the record goes, with the
// template's blobs, so that the path is built anew in the world that asks, not instantiated from an entity of a world
// that is gone.
const TemplateRecord* LiveTemplate(const std::string& assetPath) {
    ManagerState& state = State();
    const auto found = state.Templates.find(assetPath);
    if (found == state.Templates.end()) {
        return nullptr;
    }
    if (found->second.worldAlive.expired()) {
        // Copied first, because erasing the record invalidates the iterator. The entity now serves
        // the listener only as an identifier: with its world gone there is nothing to destroy.
        const Entity stale = found->second.entity;
        state.Templates.erase(found);
        if (state.OnUnloaded) {
            state.OnUnloaded(assetPath, stale);
        }
        return nullptr;
    }
    return &found->second;
}

// Several queued requests for one path share the work: of three, the first builds the template and
// the other two find its record, giving one template and three instances.
Entity TemplateFor(const std::string& assetPath, const TemplateAsset& data, World& world) {
    if (const TemplateRecord* found = LiveTemplate(assetPath)) {
        return found->entity;
    }
    Entity templateEntity;
    VertexAnimationEntityGenerator::GenerateTemplateByArche(data, world, templateEntity);
    OnTemplateLoaded(world, assetPath, templateEntity, data);
    return templateEntity;
}

void ProcessGenerationTask(GenerationTask& task) {
    try {
        if (task.worldAlive.expired()) {
            // Thrown into the handler below, so a vanished world is logged and its use released
            // like any other failure.
            throw Base::ObjectDisposedException("The world was disposed of.");
        }
        const Entity templateEntity = TemplateFor(task.assetPath, *task.data, *task.world);
        const Entity instance = task.world->Instantiate(templateEntity);
        if (task.onLoaded) {
            task.onLoaded(instance);
        }
    } catch (const std::exception& e) {
        const auto* ours = dynamic_cast<const Base::Exception*>(&e);
        Engine::Log::Error("Failed to process template generation for " + task.assetPath + ": " + e.what() + " :" +
                           (ours ? ours->StackTrace() : std::string()) + ".");
    }
    // Outside the try block, so success and failure both end the queued use. A receiver that wants
    // to keep the path must call OnUse inside onLoaded: the count then goes 1, 2, 1. Otherwise it
    // goes 1, 0 and the sweep of the same update unloads the template.
    EcsResourceMgr::OnRelease(task.assetPath);
}

// The path and token are taken by value because the coroutine outlives its caller's arguments
// across the await.
Base::Task<> LoadAsyncRoutine(std::string assetPath, World* world, std::weak_ptr<const void> worldAlive,
                              std::function<void(Entity)> onLoaded) {
    ManagerState& state = State();
    const uint64_t session = state.Session;
    bool counted = false;
    try {
        if (!state.Data.contains(assetPath)) {
            // Holds the path while the load is under way; without it, an entry left at zero could
            // be swept in the meantime. The flag tells the handler whether this use is still to be
            // returned.
            EcsResourceMgr::OnUse(assetPath);
            counted = true;
            const Engine::Ref<TemplateAsset> asset =
                co_await KVN::ResourceMgr::TryLoadResourceAsync<TemplateAsset>(assetPath, true);
            // A load begun in session 1 that resumes after DeInit and a new Init sees session 3.
            // Releasing its use then would lower a count that belongs to the new session.
            if (state.Session != session) {
                // DeInit came meanwhile: the maps this load counted in are gone.
                if (asset) {
                    KVN::ResourceMgr::BindAsset(asset, assetPath);
                    KVN::ResourceMgr::UnloadAssets(asset);
                }
                co_return;
            }
            if (!asset) {
                throw Base::FileNotFoundException("The entity template " + assetPath + " did not load.");
            }
            KVN::ResourceMgr::BindAsset(asset, assetPath);
            // The load's use ends here and the queued task's begins at the push below. No await
            // lies between them, so no update can see the count at zero on the way.
            EcsResourceMgr::OnRelease(assetPath);
            counted = false;
            state.Data.try_emplace(assetPath, asset);
        }
        // The asset stays cached although the request ends. If this call loaded it and nobody else
        // uses the path, its count is now zero and the next update unloads it.
        if (worldAlive.expired()) {
            co_return;
        }
        state.Queue.push_back({assetPath, state.Data.at(assetPath), world, worldAlive, std::move(onLoaded)});
        EcsResourceMgr::OnUse(assetPath);
    } catch (const std::exception& e) {
        const auto* ours = dynamic_cast<const Base::Exception*>(&e);
        KVN::D::Error("EceResourceMgr LoadAsync Error:" + (ours ? ours->StackTrace() : std::string()) +
                      " Message:" + e.what() + ".");
        // Brings the failed path's count back down so that the sweep drops its entry; skipped when
        // the count was already returned or belongs to an earlier session.
        if (counted && state.Session == session) {
            EcsResourceMgr::OnRelease(assetPath);
        }
    }
}

} // namespace

void EcsResourceMgr::Init() {
    ManagerState& state = State();
    state.Running = true;
    ++state.Session;
    state.Queue.clear();
    state.Templates.clear();
    state.Data.clear();
    state.ReferenceCnt.clear();
    KVN::FrameUpdateRegistry::RegisterUpdate(ListenerKey, [](float deltaTime) { OnUpdate(deltaTime); });
}

void EcsResourceMgr::DeInit() {
    ManagerState& state = State();
    KVN::FrameUpdateRegistry::UnregisterUpdate(ListenerKey);
    state.Running = false;
    ++state.Session;
    // Requests still waiting are dropped here, and their onLoaded is never called.
    state.Queue.clear();
    // A world that outlives the manager (the game's one world does) keeps no template nobody can reach any more.
    for (const auto& [path, record] : state.Templates) {
        // Templates are destroyed directly in their world, without the unload listener being told.
        if (!record.worldAlive.expired()) {
            record.world->DestroyEntity(record.entity);
        }
    }
    state.Templates.clear();
    state.Data.clear();
    state.ReferenceCnt.clear();
}

bool EcsResourceMgr::IsRunning() noexcept {
    return State().Running;
}

// Tries the cheapest source first: a live template, then a cached asset, then a blocking load. A
// failed load throws before anything is stored, so the next call tries again.
Entity EcsResourceMgr::Load(const std::string& assetPath, World& world) {
    ManagerState& state = State();
    if (const TemplateRecord* found = LiveTemplate(assetPath)) {
        return world.Instantiate(found->entity);
    }
    auto data = state.Data.find(assetPath);
    if (data == state.Data.end()) {
        const auto asset = KVN::ResourceMgr::TryLoadResource<TemplateAsset>(assetPath);
        if (!asset) {
            throw Base::FileNotFoundException("The entity template " + assetPath + " did not load.");
        }
        KVN::ResourceMgr::BindAsset(asset, assetPath);
        data = state.Data.emplace(assetPath, asset).first;
    }
    return world.Instantiate(TemplateFor(assetPath, *data->second, world));
}

void EcsResourceMgr::LoadAsync(const std::string& assetPath, World& world, std::function<void(Entity)> onLoaded) {
    LoadAsyncRoutine(assetPath, &world, world.AliveToken(), std::move(onLoaded)).Forget();
}

// Creates the entry at zero on first use, which is what makes the path visible to the sweep in
// OnUpdate.
void EcsResourceMgr::OnUse(const std::string& assetPath) {
    ++State().ReferenceCnt[assetPath];
}

void EcsResourceMgr::OnRelease(const std::string& assetPath) {
    ManagerState& state = State();
    if (const auto found = state.ReferenceCnt.find(assetPath); found != state.ReferenceCnt.end()) {
        --found->second;
    }
}

int32_t EcsResourceMgr::UseCount(const std::string& assetPath) {
    const auto found = State().ReferenceCnt.find(assetPath);
    return found == State().ReferenceCnt.end() ? 0 : found->second;
}

bool EcsResourceMgr::HasTemplate(const std::string& assetPath) {
    return State().Templates.contains(assetPath);
}

Entity EcsResourceMgr::TemplateOf(const std::string& assetPath) {
    const auto found = State().Templates.find(assetPath);
    return found == State().Templates.end() ? Entity::Null() : found->second.entity;
}

void EcsResourceMgr::OnUpdate(float) {
    ManagerState& state = State();
    if (!state.Queue.empty()) {
        state.CurrentFrameProcessedTasks = 0;
        state.CurrentFrameTime = 0;
        // The budget is checked before a task, not during it, so at least one task runs per update
        // and the last may overrun. With a limit of 6 ms and tasks of 4 ms, two run: the checks
        // see 0, 4 and then 8.
        while (!state.Queue.empty() && MaxTimePerFrameSeconds > state.CurrentFrameTime) {
            const double start = Engine::Time::RealTimeAsDouble();
            // Taken out of the queue before it runs, because its callback may queue further
            // requests or clear the queue.
            GenerationTask task = std::move(state.Queue.front());
            state.Queue.pop_front();
            ProcessGenerationTask(task);
            const float spent = float(Engine::Time::RealTimeAsDouble() - start);
            state.CurrentFrameTime += spent;
            state.TotalProcessingTime += spent;
            ++state.CurrentFrameProcessedTasks;
            ++state.TotalProcessedTasks;
        }
    }
    if (state.ReferenceCnt.empty()) {
        return;
    }
    state.Unloaded.clear();
    // Only counted paths are visited: an asset brought in by Load stays until someone has called
    // OnUse for its path and the count has fallen again.
    for (const auto& [path, count] : state.ReferenceCnt) {
        if (count > 0) {
            continue;
        }
        if (const auto data = state.Data.find(path); data != state.Data.end()) {
            KVN::ResourceMgr::UnloadAssets(data->second);
            state.Data.erase(data);
        }
        if (const auto found = state.Templates.find(path); found != state.Templates.end()) {
            // Copied and erased before the world and the listener are called, so the listener
            // already finds the path without a template.
            const TemplateRecord record = found->second;
            state.Templates.erase(found);
            if (!record.worldAlive.expired()) {
                record.world->DestroyEntity(record.entity);
            }
            if (state.OnUnloaded) {
                state.OnUnloaded(path, record.entity);
            }
        }
        state.Unloaded.push_back(path);
    }
    // Erased after the loop, since removing an entry while iterating would invalidate the loop's
    // own iterator.
    for (const std::string& path : state.Unloaded) {
        state.ReferenceCnt.erase(path);
    }
}

std::string EcsResourceMgr::GetStatistics() {
    const ManagerState& state = State();
    // Seconds to milliseconds per task: 10 tasks in 0.025 s give 2.50ms. With no tasks the average
    // is 0, avoiding a division by zero.
    const double average =
        state.TotalProcessedTasks == 0 ? 0.0 : double(state.TotalProcessingTime) / state.TotalProcessedTasks * 1000;
    return Base::Format("Queue: {0}, ", int32_t(state.Queue.size())) +
           Base::Format("Processed: {0}, ", state.TotalProcessedTasks) + Base::Format("AvgTime: {0:F2}ms, ", average) +
           Base::Format("ThisFrame: {0}", state.CurrentFrameProcessedTasks);
}

void EcsResourceMgr::ResetStatistics() {
    ManagerState& state = State();
    state.TotalProcessedTasks = 0;
    state.TotalProcessingTime = 0;
    state.CurrentFrameProcessedTasks = 0;
}

void EcsResourceMgr::DebugCurReference() {
    for (const auto& [path, count] : State().ReferenceCnt) {
        Engine::Log::Info(Base::Format("{0}:{1}.", path, count));
    }
}

const EcsResourceMgr::LoadedCallback& EcsResourceMgr::OnTemplateLoadedCallBack() {
    return State().OnLoaded;
}
void EcsResourceMgr::SetOnTemplateLoadedCallBack(LoadedCallback callback) {
    State().OnLoaded = std::move(callback);
}
const EcsResourceMgr::UnloadCallback& EcsResourceMgr::OnTemplateUnLoadCallBack() {
    return State().OnUnloaded;
}
void EcsResourceMgr::SetOnTemplateUnLoadCallBack(UnloadCallback callback) {
    State().OnUnloaded = std::move(callback);
}

} // namespace TroopCore

namespace EcsVertexAnimation {

namespace {
// Returns a reference to the pointer so that Init can assign through it. The manager is borrowed;
// nothing here deletes it.
IEntityManager*& StoredEntityManager() {
    static IEntityManager* manager = nullptr;
    return manager;
}
} // namespace

void VertexAnimMgr::Init(IEntityManager* entityManager) {
    StoredEntityManager() = entityManager;
    TroopCore::EcsResourceMgr::Init();
    VertexAnimationEntityGenerator::Init();
    // Links the two managers: when a path is swept or its world has gone, the generator hears of
    // it through this callback.
    TroopCore::EcsResourceMgr::SetOnTemplateUnLoadCallBack(&VertexAnimationEntityGenerator::OnTemplateUnload);
}

void VertexAnimMgr::DeInit() {
    // The generator stops first, and its callback is removed so that no later unload reaches it
    // after shutdown.
    VertexAnimationEntityGenerator::DeInit();
    TroopCore::EcsResourceMgr::SetOnTemplateUnLoadCallBack({});
    TroopCore::EcsResourceMgr::DeInit();
}

// For instances; the resource manager destroys its templates through the world itself and does not
// come through here.
void VertexAnimMgr::DestroyEntity(Engine::Entities::World& world, Entity entity) {
    if (IEntityManager* manager = StoredEntityManager()) {
        manager->DestroyEntity(world, entity);
        return;
    }
    world.DestroyEntity(entity);
}

} // namespace EcsVertexAnimation
