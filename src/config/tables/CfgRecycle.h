#pragma once

#include "config/tables/CfgTable.h"
#include "core/singletons/Singleton.h"
#include "core/timers/TimerManager.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace KVN::Cfg {

/// Holds the open tables, and lets one go when a whole cycle has passed without a use of it. Tables may be added and
/// cleared from any thread; the passes run on the main thread.
class CfgRecycle : public Utility::Singleton<CfgRecycle> {
public:
    /// Seconds between two passes.
    static constexpr float GC_CYCLE = 10;

    ~CfgRecycle();

    /// Starts the passes. The timers must be initialised.
    void Init();
    /// Stops the passes and lets every table go.
    void DeInit();

    /// `tryFreeStream` is called on every pass from now on, even after the table has gone.
    void AddCfg(std::shared_ptr<ICfgStatus> cfg, std::function<void()> tryFreeStream);
    void ClearCfg(const ICfgStatus* cfg);

private:
    void StopTimer();
    void OnGCTick();

    using FreeStreamAction = std::shared_ptr<const std::function<void()>>;

    std::recursive_mutex m_Mutex;
    std::vector<std::shared_ptr<ICfgStatus>> m_LoadedCfgs;
    Base::OrderedMap<std::string, FreeStreamAction> m_FreeStreamActions;
    TimerManager::Handle m_RecycleTimer;
};

} // namespace KVN::Cfg
