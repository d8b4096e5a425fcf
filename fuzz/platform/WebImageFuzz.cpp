// A web image is a download of any bytes. Decoded at once or when first used, it is a picture within the size limit or
// a refusal, and a picture whose header read but whose rest is damaged is a transparent one of that size.
#include "../Fuzz.h"
#include "base/Exception.h"
#include "platform/RegisterTypes.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/Log.h"
#include "platform/render/Texture.h"
#include "resources/web/WebAsset.h"

namespace {

using Engine::Texture;
using Fuzz::Require;
using KVN::WebAssetTexture;

bool WithinLimits(const Texture& texture) {
    return texture.Width() >= 1 && texture.Height() >= 1 && texture.Width() <= Texture::MaxSize &&
           texture.Height() <= Texture::MaxSize &&
           int64_t(texture.Width()) * texture.Height() <= WebAssetTexture::MaxPixels;
}

/// Reads the pixels whole, which decodes those that wait, without a copy of them: a small file may claim a large
/// picture.
bool HoldsEveryPixel(const Texture& texture) {
    const size_t count = static_cast<size_t>(texture.Width()) * static_cast<size_t>(texture.Height());
    const size_t bytes = texture.RawPixels().size();
    return bytes >= count && bytes % count == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Engine::RegisterTypes();
    Engine::Log::SetConsoleEnabled(false);
    const Base::ByteView encoded(data, size);
    bool decoded = false;
    try {
        const Engine::Ref<Texture> now = Texture::Decode(encoded, WebAssetTexture::MaxPixels);
        Require(WithinLimits(*now));
        Require(HoldsEveryPixel(*now));
        decoded = true;
        Engine::DestroyImmediate(now);
    } catch (const Base::InvalidDataException&) {
    }
    try {
        const Engine::Ref<Texture> later = Texture::DecodeWhenUsed(encoded, WebAssetTexture::MaxPixels);
        Require(WithinLimits(*later));
        Require(HoldsEveryPixel(*later));
        (void)later->GetPixel(later->Width(), -1);
        Engine::DestroyImmediate(later);
    } catch (const Base::InvalidDataException&) {
        // What decodes whole has a header that reads.
        Require(!decoded);
    }
    Engine::FrameLoop::RunFrame();
    return 0;
}
