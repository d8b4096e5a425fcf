// A web image is a download of any bytes. Decoded at once or when first used, it is a picture within the size limit or
// a refusal, and a picture whose header read but whose rest is damaged is a transparent one of that size.
#include "../Fuzz.h"
#include "base/Exception.h"
#include "platform/RegisterTypes.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/Log.h"
#include "platform/render/Texture.h"

namespace {

using Engine::Texture;
using Fuzz::Require;

bool WithinLimits(const Texture& texture) {
    return texture.Width() >= 1 && texture.Height() >= 1 && texture.Width() <= Texture::MaxSize &&
           texture.Height() <= Texture::MaxSize;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Engine::RegisterTypes();
    Engine::Log::SetConsoleEnabled(false);
    const Base::ByteView encoded(data, size);
    bool decoded = false;
    try {
        const Engine::Ref<Texture> now = Texture::Decode(encoded);
        Require(WithinLimits(*now));
        Require(now->GetPixels().size() == static_cast<size_t>(now->Width()) * static_cast<size_t>(now->Height()));
        decoded = true;
        Engine::DestroyImmediate(now);
    } catch (const Base::InvalidDataException&) {
    }
    try {
        const Engine::Ref<Texture> later = Texture::DecodeWhenUsed(encoded);
        Require(WithinLimits(*later));
        Require(later->GetPixels().size() ==
                static_cast<size_t>(later->Width()) * static_cast<size_t>(later->Height()));
        (void)later->GetPixel(later->Width(), -1);
        Engine::DestroyImmediate(later);
    } catch (const Base::InvalidDataException&) {
        // What decodes whole has a header that reads.
        Require(!decoded);
    }
    Engine::FrameLoop::RunFrame();
    return 0;
}
