/*
 * Saves and loads an object's fields through the reflected type of its dynamic class, and finds
 * the objects inside a saved value by descending through its lists and maps.
 */
#include "platform/engine/assets/StoredObjects.h"

namespace Engine::Detail {

Base::ValueMap SaveFields(Object& object) {
    // The cast to void* yields the address of the most derived object, which the type found by
    // typeid describes; a base's address may differ.
    return Reflect::Get(typeid(object)).Save(dynamic_cast<void*>(&object));
}

void LoadFields(Object& object, const Base::ValueMap& fields) {
    Reflect::Get(typeid(object)).Load(dynamic_cast<void*>(&object), fields);
}

void ForEachReference(Base::Value& value, const std::function<void(Base::Value& place, Object& target)>& visit) {
    if (value.IsList()) {
        for (Base::Value& item : value.AsList()) {
            ForEachReference(item, visit);
        }
    } else if (value.IsMap()) {
        for (auto& [key, item] : value.AsMap()) {
            ForEachReference(item, visit);
        }
    } else if (Object* target = value.ObjectAs<Object>()) {
        // The value is not touched after this call, so visit may replace it.
        visit(value, *target);
    }
}

} // namespace Engine::Detail
