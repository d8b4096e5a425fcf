#pragma once

#include "core/settings/ProjectSettings.h"
#include "core/values/SerializableDictionary.h"

#include <string>

namespace Q9 {

/// Where the GM web service answers, by environment.
class KelvoGMAPISettings final : public KVN::Settings::KVNProjectSetting<KelvoGMAPISettings> {
public:
    using Settings = KVN::SerializableDictionary<std::string, std::string>;

    /// From "dev", "beta" or "gold" to the URL of the command endpoint.
    Settings hosts;

    static void RegisterType();
};

} // namespace Q9
