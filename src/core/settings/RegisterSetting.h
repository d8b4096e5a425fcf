// For source files only, like base/reflect/Class.h.
#pragma once

#include "base/reflect/Class.h"
#include "core/settings/ProjectSettings.h"

namespace KVN::Settings {

/// Registers a record class so that its asset can be loaded. Name its fields on the result.
template <class T>
Reflect::Class<T> RegisterSetting() {
    return Reflect::Class<T>().template Base<Engine::DataAsset>().Attribute(T::SerializedPath());
}

} // namespace KVN::Settings
