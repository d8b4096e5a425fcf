#pragma once

#include "app/states/GSBase.h"
#include "base/Delegate.h"
#include "base/OrderedMap.h"
#include "base/async/Task.h"

#include <optional>
#include <string>
#include <vector>

namespace KVN::GameState {

/// The first game state. It waits for the content, loads the game code, once per process (the boot's process state),
/// and asks that code for the next state. A module whose streaming groups have not arrived is loaded when the first of
/// them does.
class GSHotfix final : public GSBase {
public:
    /// Without a task there is nothing to wait for. `cancel` is the boot's: the waits of the code's load end with it.
    explicit GSHotfix(std::optional<Base::Task<>> hotResourcesTask = std::nullopt, Base::CancellationToken cancel = {})
        : GSBase(false), m_HotResourcesTask(std::move(hotResourcesTask)), m_Cancel(std::move(cancel)) {}

    /// Whether debug symbols are loaded even outside a debug run; for the rest of the run once set.
    [[nodiscard]] static bool LoadPdb();
    static void SetLoadPdb(bool load);
    /// Lets go of every state whose deferred modules still wait for their groups: their groups no longer load them.
    static void StopAwaitingGroups();

    Base::Task<> Prepare() override;
    Base::Task<> Enter() override;

private:
    void EnterGame();
    /// Whether the game code is loaded afterwards.
    Base::Task<bool> HotFixImp();
    Base::Task<bool> WaitForHotResourcesFinished();
    Base::Task<> InitializeHotfixMgrFromCache();
    void CollectDynamicAssemblies();
    /// It keeps this state alive, which outlasts its turn while modules are deferred.
    [[nodiscard]] Base::Delegate<void(const std::string&)> GroupListener();
    /// `keepAlive` is this state: a load for another group may have let go of it while this one waited.
    Base::Task<> OnGroupRetrieveCompleted(std::string group, std::shared_ptr<GSBase> keepAlive);
    void LoadDynamicAssembly(const std::string& name, const std::string& group);

    std::optional<Base::Task<>> m_HotResourcesTask;
    Base::CancellationToken m_Cancel;
    /// The deferred modules, in load order, each with the groups that carry it.
    Base::OrderedMap<std::string, std::vector<std::string>> m_DynamicLoadAssemblies;
    bool m_HotFixMgrInitialized = false;
};

} // namespace KVN::GameState
