#pragma once

#include "app/quality/GameQuality.h"
#include "core/settings/ProjectSettings.h"
#include "core/values/SerializableDictionary.h"

#include <string>

namespace KVN {

using QualityVariantMap = SerializableDictionary<GameQuality::RenderQuality, std::string>;

/// Which content variant goes with which level.
class QualityConfig final : public Settings::KVNProjectSetting<QualityConfig> {
public:
    /// Used until one is chosen.
    std::string defaultVariant;
    QualityVariantMap VariantMap;
};

} // namespace KVN
