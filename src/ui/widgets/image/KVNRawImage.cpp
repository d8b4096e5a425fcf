#include "ui/widgets/image/KVNRawImage.h"

#include "base/reflect/Class.h"
#include "platform/render/Sprite.h"

namespace KVN::UI {

void KVNRawImage::RegisterType() {
    Reflect::Class<KVNRawImage>().Base<Engine::RawImage>();
}

void KVNSpriteRawImage::OnCreate() {
    KVNRawImage::OnCreate();
    if (GetTexture() || m_Source.assetPath.empty()) {
        return;
    }
    if (ShowSource() || !ResourceMgr::RefetchingFor({m_Source.assetPath})) {
        return;
    }
    // The sprite's bundle had its copy found damaged, and its reads fail until the new one is in place: the texture is
    // shown then, unless this image is gone or was given another texture meanwhile.
    ResourceMgr::RunOnceRefetched(this, {m_Source.assetPath}, [this, shown = GetTexture()] {
        return GetTexture() != shown || ShowSource();
    }).Forget();
}

bool KVNSpriteRawImage::ShowSource() {
    const auto sprite = m_Source.Resolve<Engine::Sprite>(this);
    if (sprite) {
        SetTexture(sprite->GetTexture());
    }
    return sprite && sprite != ResourceMgr::DefaultSprite();
}

void KVNSpriteRawImage::RegisterType() {
    Reflect::Class<KVNSpriteRawImage>().Base<KVNRawImage>().Field("_texture", &KVNSpriteRawImage::m_Source);
}

} // namespace KVN::UI
