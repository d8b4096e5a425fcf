#pragma once

#include "app/quality/GameQuality.h"
#include "core/settings/ProjectSettings.h"
#include "resources/assets/AssetRef.h"

#include <string>
#include <vector>

namespace KVN::ResourceManagement {

struct ShaderVariant {
    /// The lowest level at which it is warmed.
    GameQuality::RenderQuality Quality = GameQuality::RenderQuality::LowQuality;
    AssetRef Variant;
};

struct ShaderVariantGroup {
    std::string GroupName;
    std::vector<ShaderVariant> ShaderVariants;
};

class ShaderVariantWarmUpConfig final : public Settings::KVNProjectSetting<ShaderVariantWarmUpConfig> {
public:
    std::vector<ShaderVariantGroup> Groups;
    bool enable = false;
};

/// Compiles groups of shader variants ahead of their first use. Main thread only.
class ShaderVariantMgr {
public:
    /// Compiles, before it returns, what the group lists for the current level and below, unless the group is warm.
    static void WarmUp(const std::string& groupName);
    /// Starts following the quality level. WarmUp sees to it.
    static void Prepare();

    [[nodiscard]] static bool IsWarmedUp(const std::string& groupName);
    static void AddWarmedUp(const std::string& groupName);
    static void RemoveWarmedUp(const std::string& groupName);

    /// A group whose entries are for different levels goes cold when the level changes.
    [[nodiscard]] static bool IsMultiQuality(const std::string& groupName);
    static void MarkMultiQualityGroup(const ShaderVariantGroup& group);

    static void WarmUpInternal(const std::string& groupName, GameQuality::RenderQuality quality);
    static void OnQualityChanged(GameQuality::RenderQuality from, GameQuality::RenderQuality to);
};

} // namespace KVN::ResourceManagement
