/*
 * Keeps one URL for each owner: a load records its URL at the start, and checks when its result
 * arrives that the same URL is still the latest.
 */
#include "resources/assets/ImageLoadSessionManager.h"

#include "base/Immortal.h"

#include <unordered_map>

namespace KVN::ResourceManagement {
namespace {

auto& LoadingSessions() {
    static Base::Immortal<std::unordered_map<Engine::Ref<Engine::Object>, std::string>> s_Sessions;
    return *s_Sessions;
}

} // namespace

void ImageLoadSessionManager::UpdateLoadingSession(Engine::Ref<Engine::Object> owner, std::string url) {
    // Overwrites the earlier request: after A and then B, only B validates.
    LoadingSessions()[owner] = std::move(url);
}

bool ImageLoadSessionManager::ValidateLoadingSession(Engine::Ref<Engine::Object> owner, std::string_view url) {
    const auto session = LoadingSessions().find(owner);
    // An owner without a record fails the check, even for an empty URL.
    return session != LoadingSessions().end() && session->second == url;
}

void ImageLoadSessionManager::CleanInvalidSessions() {
    std::erase_if(LoadingSessions(), [](const auto& session) { return !session.first; });
}

} // namespace KVN::ResourceManagement
