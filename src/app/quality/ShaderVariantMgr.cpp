/*
 * Warms up named groups of shader variants, compiling the entries that the current quality calls
 * for and remembering which groups are done. WarmUp first subscribes to quality changes and then
 * skips a group already marked. A change of quality compiles nothing itself; it only removes the
 * marks of groups with mixed levels, so that their next WarmUp runs again for the new level.
 */
#include "app/quality/ShaderVariantMgr.h"

#include "base/Immortal.h"
#include "platform/engine/Time.h"
#include "platform/render/Shader.h"

#include <algorithm>
#include <unordered_set>

namespace KVN::ResourceManagement {
namespace {

struct State {
    std::unordered_set<std::string> WarmedUp;
    std::unordered_set<std::string> MultiQuality;
    bool Initialized = false;
};

State& GetState() {
    static Base::Immortal<State> s_State;
    return *s_State;
}

void Compile(const std::string& assetPath) {
    // Taken before loading, so the logged time covers both the load and the warm-up.
    const int64_t start = Engine::Time::RealMilliseconds();
    if (const auto variants = ResourceMgr::TryLoadResource<Engine::ShaderVariantSet>(assetPath)) {
        variants->WarmUp();
        KVN_LOG_IN("WarmUpInternal", "Warm up {0} takes {1} ms.", assetPath, Engine::Time::RealMilliseconds() - start);
    }
}

} // namespace

void ShaderVariantMgr::WarmUp(const std::string& groupName) {
    Prepare();
    if (!IsWarmedUp(groupName)) {
        WarmUpInternal(groupName, GameQuality::Quality());
    }
}

void ShaderVariantMgr::Prepare() {
    // The flag is set in the same step as it is tested, so repeated calls to WarmUp subscribe only
    // once.
    if (!std::exchange(GetState().Initialized, true)) {
        GameQuality::QualityChanged.Add(&OnQualityChanged);
    }
}

bool ShaderVariantMgr::IsWarmedUp(const std::string& groupName) {
    return GetState().WarmedUp.contains(groupName);
}

void ShaderVariantMgr::AddWarmedUp(const std::string& groupName) {
    GetState().WarmedUp.insert(groupName);
}

void ShaderVariantMgr::RemoveWarmedUp(const std::string& groupName) {
    GetState().WarmedUp.erase(groupName);
}

bool ShaderVariantMgr::IsMultiQuality(const std::string& groupName) {
    return GetState().MultiQuality.contains(groupName);
}

void ShaderVariantMgr::MarkMultiQualityGroup(const ShaderVariantGroup& group) {
    const auto& entries = group.ShaderVariants;
    // Looks for two neighbours with different levels. If a list holds more than one level, some
    // neighbouring pair must differ, so the entries need no sorting: Low, Low, High is caught at
    // the second pair.
    if (std::ranges::adjacent_find(entries, std::not_equal_to(), &ShaderVariant::Quality) != entries.end()) {
        GetState().MultiQuality.insert(group.GroupName);
    }
}

void ShaderVariantMgr::WarmUpInternal(const std::string& groupName, GameQuality::RenderQuality quality) {
    const auto config = Settings::ProjectSettings::Get<ShaderVariantWarmUpConfig>();
    if (!config || !config->enable) {
        return;
    }
    const auto group = std::ranges::find(config->Groups, groupName, &ShaderVariantGroup::GroupName);
    // Leaving here, or above without an enabled record, sets no mark, so a later WarmUp tries the
    // group again.
    if (group == config->Groups.end() || group->ShaderVariants.empty()) {
        return;
    }
    for (const ShaderVariant& entry : group->ShaderVariants) {
        // At MediumQuality the entries for low and medium are compiled, and those for high are
        // passed over.
        if (entry.Quality <= quality) {
            Compile(entry.Variant.assetPath);
        }
    }
    MarkMultiQualityGroup(*group);
    AddWarmedUp(groupName);
}

void ShaderVariantMgr::OnQualityChanged(GameQuality::RenderQuality, GameQuality::RenderQuality) {
    std::erase_if(GetState().WarmedUp, &IsMultiQuality);
}

} // namespace KVN::ResourceManagement
