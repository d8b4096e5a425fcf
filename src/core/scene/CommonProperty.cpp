/*
 * Copies the list of pairs into a map once, on creation or at the first request, whichever comes
 * first.
 */
#include "core/scene/CommonProperty.h"

#include "base/reflect/Class.h"

namespace KVN {

CommonProperty::Dictionary* CommonProperty::Init() {
    if (!std::exchange(bInited, true)) {
        for (const Property& property : properties) {
            config.Set(property.key, property.value);
        }
    }
    // The pointer leads to the component's own map, so it must not outlive the component.
    return config.empty() ? nullptr : &config;
}

void CommonProperty::RegisterType() {
    Reflect::Class<Property>().Field("key", &Property::key).Field("value", &Property::value);
    Reflect::Class<CommonProperty>().Base<Component>().Field("properties", &CommonProperty::properties);
}

} // namespace KVN
