#pragma once

#include "platform/render/Sprite.h"

#include <string>

namespace KVN {

/// Loads the atlas of a packed sprite when the engine first needs it.
class SpriteAtlasLoader {
public:
    static void Init();
    static void DeInit();
    /// Keeps no reference on the atlas. `callback` is not called for one that cannot be loaded.
    static void OnAtlasRequested(const std::string& tag, const Engine::SpriteAtlas::Receiver& callback);
};

} // namespace KVN
