/*
 * Deletes the SDK's log and avatar caches and adds up the bytes of the avatar folder in use. Both
 * avatar folders are looked up below the engine's temporary cache path. Cleaning the log and
 * cleaning the avatars each catch their own exceptions, so a failure in one is logged and the
 * other still runs.
 */
#include "sdk/core/storage/CacheCleaner.h"

#include "base/io/File.h"
#include "base/io/Path.h"
#include "platform/engine/Application.h"
#include "sdk/core/log/LogCache.h"
#include "sdk/core/log/LogUtil.h"

namespace NYX::Utils {
namespace {

constexpr std::string_view OldAvatarFolder = "NyxAvatarCache";
constexpr std::string_view AvatarFolder = "NyxAvatarCacheNew";

std::string CachePath(std::string_view folder) {
    return Base::Path::Combine(Engine::Application::TemporaryCachePath(), folder);
}

} // namespace

void CacheCleaner::CleanAllCache() {
    CleanHttpCache();
    CleanLogCache();
    CleanAvatarCache();
    NYX_LOG("CacheCleaner - CleanAllCache successfully.");
}

void CacheCleaner::CleanLogCache() {
    try {
        // With no log cache object there is nothing to clear, and no success line is written.
        if (LogCache* cache = LogCache::Existing()) {
            cache->ClearAllLog();
            NYX_LOG("CacheCleaner - Log cache cleared successfully");
        }
    } catch (const std::exception& error) {
        NYX_LOG("CacheCleaner - CleanLogCache failed: {0}", error.what());
    }
}

void CacheCleaner::CleanAvatarCache() {
    try {
        Base::Directory::Delete(CachePath(OldAvatarFolder));
        Base::Directory::Delete(CachePath(AvatarFolder));
        NYX_LOG("CacheCleaner - Avatar cache cleared successfully");
    } catch (const std::exception& error) {
        NYX_LOG("CacheCleaner - CleanAvatarCache failed: {0}", error.what());
    }
}

int64_t CacheCleaner::GetTotalCacheSize() {
    const std::string avatars = CachePath(AvatarFolder);
    // A folder that is not there counts as 0 here, before it is listed, so it does not show up in
    // the log as a failed measurement.
    return Base::Directory::Exists(avatars) ? GetDirectorySize(avatars) : 0;
}

int64_t CacheCleaner::GetDirectorySize(const std::string& directoryPath) {
    int64_t size = 0;
    try {
        for (const std::string& file : Base::Directory::Files(directoryPath, "*", Base::Directory::Depth::Recursive)) {
            // Added file by file, so a throw midway leaves the total of the files before it.
            size += Base::File::Size(file);
        }
    } catch (const std::exception& error) {
        NYX_LOG("CacheCleaner - GetDirectorySize failed for {0}: {1}", directoryPath, error.what());
    }
    return size;
}

} // namespace NYX::Utils
