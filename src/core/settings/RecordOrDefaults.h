#pragma once

#include "core/settings/ProjectSettings.h"

namespace KVN::Settings {

/// The project's record of class T, or a record of defaults where there is none. Do not keep it across a Reload.
template <class T>
[[nodiscard]] const T& RecordOrDefaults() {
    if (const auto record = T::Instance()) {
        return *record;
    }
    static Engine::Ref<T> s_Defaults;
    if (!s_Defaults) {
        s_Defaults = Engine::Create<T>();
    }
    return *s_Defaults;
}

} // namespace KVN::Settings
