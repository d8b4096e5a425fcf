#pragma once

#include "base/io/Stream.h"
#include "platform/engine/assets/SharedBytes.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace Engine {
class TextAsset;
}

namespace KVN::Misc {

/// A read-only, seekable stream over bytes that it does not copy. Once it is closed, using it throws
/// ObjectDisposedException. Destroying it closes it, unless it has been detached.
class TextAssetExStream final : public Base::Stream {
public:
    /// Run once, when the stream is closed. Whoever hands the stream out releases the asset here.
    std::function<void()> OnDispoing;

    explicit TextAssetExStream(Engine::SharedBytes bytes) noexcept : m_Bytes(std::move(bytes)) {}
    /// The bytes must outlast the open stream.
    TextAssetExStream(const uint8_t* data, int64_t size);
    TextAssetExStream(const TextAssetExStream&) = delete;
    TextAssetExStream& operator=(const TextAssetExStream&) = delete;
    ~TextAssetExStream() override;

    size_t Read(std::span<uint8_t> buffer) override;
    [[nodiscard]] int64_t Length() const override;
    [[nodiscard]] int64_t Position() const override;
    void SetPosition(int64_t position) override;
    /// Both throw NotSupportedException.
    void Write(Base::ByteView bytes) override;
    void SetLength(int64_t length) override;

    /// All the bytes, and those from the position on, where they lie. Good until the stream is closed.
    [[nodiscard]] Base::ByteView View() const;
    [[nodiscard]] Base::ByteView Remaining() const;
    [[nodiscard]] const uint8_t* PositionPointer() const { return Remaining().data(); }

    [[nodiscard]] bool CanRead() const noexcept override { return !m_Disposed; }
    [[nodiscard]] bool CanWrite() const noexcept override { return false; }
    /// Whether the stream has a buffer of its own; it always reads someone else's.
    [[nodiscard]] bool UseManagedBuffer() const noexcept { return false; }

    /// For a reader that goes on using the bytes in place: the stream stays open, and dropping it releases nothing.
    void Detach() noexcept { m_Detached = true; }
    void Close() override { Dispose(); }
    /// Without `disposing`, OnDispoing is never run.
    void Dispose(bool disposing = true);

private:
    void CheckOpen() const;

    Engine::SharedBytes m_Bytes;
    int64_t m_Position = 0;
    bool m_Disposed = false;
    bool m_Detached = false;
};

namespace TextAssetEx {

[[nodiscard]] std::unique_ptr<TextAssetExStream> GetStream(const Engine::TextAsset& textAsset);

} // namespace TextAssetEx
} // namespace KVN::Misc
