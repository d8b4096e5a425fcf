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
    if (const auto sprite = m_Source.Resolve<Engine::Sprite>(this)) {
        SetTexture(sprite->GetTexture());
    }
}

void KVNSpriteRawImage::RegisterType() {
    Reflect::Class<KVNSpriteRawImage>().Base<KVNRawImage>().Field("_texture", &KVNSpriteRawImage::m_Source);
}

} // namespace KVN::UI
