#pragma once

#include "base/Bytes.h"
#include "base/io/Stream.h"

#include <cstdint>
#include <memory>

namespace KVN::Wwise {

/// Holds a bank's bytes where the middleware can read them: in the asset itself if they are aligned, else in a copy.
/// Destroying it frees them, so one that the middleware has loaded must be kept until Unload succeeds.
class MemoryBankInfo {
public:
    static constexpr int64_t AkBankPlatformDataAlignment = 16;
    static constexpr int64_t AkBankPlatformDataAlignmentMask = AkBankPlatformDataAlignment - 1;

    uint32_t bankID = 0;
    const uint8_t* inMemoryBankPtr = nullptr;
    uint32_t inMemoryBankSize = 0;

    MemoryBankInfo() = default;
    MemoryBankInfo(const MemoryBankInfo&) = delete;
    MemoryBankInfo& operator=(const MemoryBankInfo&) = delete;

    /// Answers how many bytes are held: 0 for anything but a text asset's stream.
    uint32_t Load(std::unique_ptr<Base::Stream> stream);
    /// Takes the bank out of the middleware and frees the bytes. If that is refused, reports it and answers false.
    bool Unload();

    [[nodiscard]] Base::ByteView Memory() const noexcept { return {inMemoryBankPtr, inMemoryBankSize}; }

private:
    Base::ByteView AllocateAlignedBuffer(std::unique_ptr<Base::Stream> stream);

    std::unique_ptr<Base::Stream> m_TextAssetStream;
    Base::Bytes m_Copy;
};

} // namespace KVN::Wwise
