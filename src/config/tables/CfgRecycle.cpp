#include "config/tables/CfgRecycle.h"

#include "platform/engine/Log.h"

namespace KVN::Cfg {

CfgRecycle::~CfgRecycle() {
    StopTimer();
}

void CfgRecycle::Init() {
    StopTimer();
    m_RecycleTimer = TimerManager::Tick(TimerManager::Inf, GC_CYCLE, KVN_NAMED(this, &CfgRecycle::OnGCTick));
}

void CfgRecycle::DeInit() {
    StopTimer();
    const std::scoped_lock lock(m_Mutex);
    m_LoadedCfgs.clear();
}

void CfgRecycle::StopTimer() {
    if (const TimerManager::Handle timer = std::exchange(m_RecycleTimer, nullptr)) {
        timer->Destroy();
    }
}

void CfgRecycle::AddCfg(std::shared_ptr<ICfgStatus> cfg, std::function<void()> tryFreeStream) {
    if (!cfg) {
        return;
    }
    const std::scoped_lock lock(m_Mutex);
    const std::string& name = cfg->TableName();
    if (std::erase_if(m_LoadedCfgs, [&](const auto& loaded) { return loaded->TableName() == name; }) != 0) {
        Engine::Log::Error(name + " Not Remove");
    }
    m_FreeStreamActions.Set(
        name, tryFreeStream ? std::make_shared<const std::function<void()>>(std::move(tryFreeStream)) : nullptr);
    m_LoadedCfgs.push_back(std::move(cfg));
}

void CfgRecycle::ClearCfg(const ICfgStatus* cfg) {
    const std::scoped_lock lock(m_Mutex);
    std::erase_if(m_LoadedCfgs, [&](const auto& loaded) { return loaded.get() == cfg; });
}

void CfgRecycle::OnGCTick() {
    const std::scoped_lock lock(m_Mutex);
    std::erase_if(m_LoadedCfgs, [](const auto& loaded) { return loaded->Status() == CfgTableStatus::NotInUse; });
    for (const auto& loaded : m_LoadedCfgs) {
        if (loaded->Status() == CfgTableStatus::InUse) {
            loaded->SetStatus(CfgTableStatus::NotInUse);
        }
    }
    // Releasing an asset may run code that opens a table, which appends an action or replaces one, even the one
    // running. So the pass goes by position over the actions there were at its start, holding each while it runs; and a
    // pass at rest allocates nothing.
    const size_t count = m_FreeStreamActions.size();
    for (size_t index = 0; index < count; ++index) {
        const FreeStreamAction tryFreeStream = (m_FreeStreamActions.begin() + static_cast<ptrdiff_t>(index))->second;
        if (tryFreeStream && *tryFreeStream) {
            (*tryFreeStream)();
        }
    }
}

} // namespace KVN::Cfg
