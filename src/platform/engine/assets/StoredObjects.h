#pragma once

#include "platform/engine/Object.h"

#include <functional>

namespace Engine::Detail {

/// Runs the object's before-save hook and gives its stored fields. Throws for a class that is not registered.
[[nodiscard]] Base::ValueMap SaveFields(Object& object);
/// Sets the fields and runs the after-load hook.
void LoadFields(Object& object, const Base::ValueMap& fields);

/// Offers each engine object in a stored value to `visit`, along with the place that holds it.
void ForEachReference(Base::Value& value, const std::function<void(Base::Value& place, Object& target)>& visit);

} // namespace Engine::Detail
