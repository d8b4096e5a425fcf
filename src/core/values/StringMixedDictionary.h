#pragma once

#include "core/values/MixedValue.h"
#include "core/values/TLists.h"
#include "platform/engine/Math.h"
#include "platform/engine/Object.h"

namespace KVN {

using IntValues = TLists<std::string, int32_t>;
using FloatValues = TLists<std::string, float>;
using DoubleValues = TLists<std::string, double>;
using BoolValues = TLists<std::string, bool>;
using StringValues = TLists<std::string, std::string>;
using Vec2Values = TLists<std::string, Engine::Vector2>;
using Vec3Values = TLists<std::string, Engine::Vector3>;
using ColorValues = TLists<std::string, Engine::Color>;
using ObjectValues = TLists<std::string, Engine::Ref<Engine::Object>>;

/// Named cells that assets can store, as one list for each of the nine types above; cells of other types are not
/// stored. A subclass is registered with this as its base.
class StringMixedDictionary : public Base::OrderedMap<std::string, std::shared_ptr<MixedValue>> {
public:
    void OnBeforeSerialize();
    /// The names come back grouped by type. One that is stored twice throws ArgumentException.
    void OnAfterDeserialize();

    static void RegisterType();

private:
    template <class Visitor>
    void ForEachList(Visitor visit);
    void ClearValues();

    IntValues intValues;
    FloatValues floatValues;
    DoubleValues doubleValues;
    BoolValues boolValues;
    StringValues stringValues;
    Vec2Values vec2Values;
    Vec3Values vec3Values;
    ColorValues colorValues;
    ObjectValues objectValues;
};

} // namespace KVN
