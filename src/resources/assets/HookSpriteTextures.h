#pragma once

#include "platform/engine/Component.h"

#include <vector>

namespace Engine {
class Texture;
}

namespace KVN::ResourceManagement {

/// Keeps in use the textures that the images under it showed when it was created.
class HookSpriteTextures final : public Engine::Component {
public:
    /// One for each image.
    std::vector<Engine::Ref<Engine::Texture>> textures;

    static void RegisterType();

private:
    void OnCreate() override;
    void OnDestroy() override { textures.clear(); }
};

} // namespace KVN::ResourceManagement
