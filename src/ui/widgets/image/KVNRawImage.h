#pragma once

#include "platform/ui/graphics/RawImage.h"
#include "resources/assets/AssetRef.h"

namespace KVN::UI {

/// Lets layouts name a framework type.
class KVNRawImage : public Engine::RawImage {
public:
    static void RegisterType();
};

/// Shows the whole texture of a sprite that it loads by path when created, unless it has a texture already.
class KVNSpriteRawImage : public KVNRawImage {
public:
    static void RegisterType();

protected:
    void OnCreate() override;

private:
    /// Whether the sprite was found.
    bool ShowSource();

    ResourceManagement::TextureRef m_Source;
};

} // namespace KVN::UI
