/*
 * Compares the folder count kept in the preferences with the one in use to tell whether entries
 * must move, and stores the current count once they have.
 */
#include "content/cache/EngineCacheMigrator.h"

#include "content/cache/EngineCacheMgr.h"
#include "platform/engine/Preferences.h"

namespace KVN::ResourceManagement {

void EngineCacheMigrator::Init() {
    m_TryCount = 0;
    m_IsDone = Engine::Preferences::GetInt(CacheCountKey, 1) == EngineCacheMgr::CacheCount();
}

void EngineCacheMigrator::SetIsDone(bool done) {
    // Without a change the attempt count stays, so failed clears keep adding up.
    if (done == m_IsDone) {
        return;
    }
    Engine::Preferences::SetInt(CacheCountKey, done ? EngineCacheMgr::CacheCount() : 1);
    Engine::Preferences::Save();
    m_IsDone = done;
    if (done) {
        m_TryCount = 0;
    }
}

} // namespace KVN::ResourceManagement
