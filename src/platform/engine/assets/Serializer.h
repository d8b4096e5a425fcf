#pragma once

#include "platform/engine/SceneObject.h"

namespace Engine {

/// Turns layouts, scenes and data assets from and into their JSON form, which docs/assets.md describes.
/// A fault throws InvalidDataException naming the object and the field, and leaves nothing behind.
class Serializer {
public:
    /// Told of the root as soon as it exists, so that files which refer to each other can find it.
    using Announce = std::function<void(const Ref<Object>&)>;

    /// An inert hierarchy: Instantiate it, or Wake it.
    [[nodiscard]] static Ref<SceneObject> LoadLayout(const Base::Value& layout, const Announce& announce = {});
    /// The inert roots of a scene.
    [[nodiscard]] static std::vector<Ref<SceneObject>> LoadScene(const Base::Value& scene);
    [[nodiscard]] static Ref<Object> LoadData(const Base::Value& data, const Announce& announce = {});

    /// The stored form of a hierarchy or a data asset. A reference to what is neither inside it nor a loaded asset
    /// is saved as null.
    [[nodiscard]] static Base::Value Save(Object& object);
};

} // namespace Engine
