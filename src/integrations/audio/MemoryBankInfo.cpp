/*
 * Brings a bank's bytes to an address the middleware accepts, and frees them once it has let go.
 * Load keeps the stream if its bytes are already aligned and copies them otherwise; Unload asks
 * the middleware first and frees afterwards.
 */
#include "integrations/audio/MemoryBankInfo.h"

#include "core/assets/TextAssetEx.h"
#include "core/log/D.h"
#include "platform/vendors/Firebase.h"
#include "platform/vendors/SoundEngine.h"
#include "platform/vendors/Vendor.h"

namespace KVN::Wwise {
namespace {

static_assert(MemoryBankInfo::AkBankPlatformDataAlignment == Vendors::SoundEngine::BankAlignment);

// The distance up to the next multiple of 16: an address ending in hex 3 gives 13, one ending in 0
// gives 0.
size_t BytesToAlignment(const uint8_t* address) noexcept {
    return -reinterpret_cast<uintptr_t>(address) & uintptr_t{MemoryBankInfo::AkBankPlatformDataAlignmentMask};
}

} // namespace

uint32_t MemoryBankInfo::Load(std::unique_ptr<Base::Stream> stream) {
    Base::ByteView memory;
    try {
        memory = AllocateAlignedBuffer(std::move(stream));
    } catch (const std::exception& error) {
        D::Error(error.what());
    }
    // Still empty if the load failed, which makes Load answer 0.
    inMemoryBankPtr = memory.data();
    return inMemoryBankSize = static_cast<uint32_t>(memory.size());
}

Base::ByteView MemoryBankInfo::AllocateAlignedBuffer(std::unique_ptr<Base::Stream> stream) {
    const auto* asset = dynamic_cast<Misc::TextAssetExStream*>(stream.get());
    if (!asset) {
        throw Base::NotSupportedException("Only TextAssetExStream supported");
    }
    const Base::ByteView bytes = asset->Remaining();
    if (BytesToAlignment(bytes.data()) == 0) {
        // Moving the pointer leaves the stream object where it is, so the view stays valid.
        m_TextAssetStream = std::move(stream);
        return bytes;
    }
    // The 16 extra bytes leave room for a start up to 15 bytes in.
    m_Copy.resize(bytes.size() + AkBankPlatformDataAlignment);
    uint8_t* start = m_Copy.data() + BytesToAlignment(m_Copy.data());
    std::ranges::copy(bytes, start);
    return {start, bytes.size()};
}

bool MemoryBankInfo::Unload() {
    if (!inMemoryBankPtr) {
        return true;
    }
    const auto result = Vendors::Vendor<Vendors::SoundEngine>::Get()->UnloadBank(bankID, inMemoryBankPtr);
    if (result != Vendors::AudioResult::Success) {
        const Base::Exception error(Base::Format("Failed to unload bank memory: {0}", ToString(result)));
        D::Error(error.Message());
        Vendors::Vendor<Vendors::Crashlytics>::Get()->LogException(error);
        return false;
    }
    // A refusal returns before this with everything still held, so Unload can be called again.
    inMemoryBankPtr = nullptr;
    inMemoryBankSize = 0;
    m_TextAssetStream.reset();
    m_Copy = Base::Bytes();
    return true;
}

} // namespace KVN::Wwise
