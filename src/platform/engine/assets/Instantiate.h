// Cloning. A clone gets the stored fields of its source, whose classes must be registered. References to anything
// inside the cloned hierarchy are turned to its copy; all others are kept. Its name is the source's plus "(Clone)".
#pragma once

#include "platform/engine/SceneObject.h"

namespace Engine {

namespace Detail {
Ref<Object> Clone(Object* source, Transform* parent, bool keepWorldPlacement);
Ref<Object> CloneAt(Object* source, Vector3 position, Quaternion rotation, Transform* parent);
} // namespace Detail

/// Clones a template or live object, a component along with its object, or a data asset. The clone's first hooks run
/// when it is complete and under `parent`. Throws ArgumentNullException without a source.
template <class T>
Ref<T> Instantiate(const Ref<T>& source, Transform* parent = nullptr, bool keepWorldPlacement = false) {
    return Detail::Clone(source.Handle().Get(), parent, keepWorldPlacement).template As<T>();
}

template <class T>
Ref<T> Instantiate(T* source, Transform* parent = nullptr, bool keepWorldPlacement = false) {
    return Instantiate(Ref<T>(source), parent, keepWorldPlacement);
}

/// At a place in the world.
template <class T>
Ref<T> Instantiate(const Ref<T>& source, Vector3 position, Quaternion rotation, Transform* parent = nullptr) {
    return Detail::CloneAt(source.Handle().Get(), position, rotation, parent).template As<T>();
}

} // namespace Engine
