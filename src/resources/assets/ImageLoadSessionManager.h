#pragma once

#include "platform/engine/Object.h"

#include <string>
#include <string_view>

namespace KVN::ResourceManagement {

/// Remembers what each image asked for last, so that a slow load does not overwrite a newer one. Main thread only.
class ImageLoadSessionManager {
public:
    static void UpdateLoadingSession(Engine::Ref<Engine::Object> owner, std::string url);
    [[nodiscard]] static bool ValidateLoadingSession(Engine::Ref<Engine::Object> owner, std::string_view url);
    /// Forgets the owners that have been destroyed.
    static void CleanInvalidSessions();
};

} // namespace KVN::ResourceManagement
