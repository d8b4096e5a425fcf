#include "core/assets/TextAssetEx.h"

#include "base/Exception.h"
#include "base/Numeric.h"
#include "platform/engine/Log.h"
#include "platform/engine/assets/TextAsset.h"

#include <algorithm>
#include <utility>

namespace KVN::Misc {
namespace {

[[noreturn]] void ThrowReadOnly() {
    throw Base::NotSupportedException("The stream does not support writing.");
}

} // namespace

TextAssetExStream::TextAssetExStream(const uint8_t* data, int64_t size) {
    if (size < 0 || (size > 0 && !data)) {
        throw Base::ArgumentException("A stream needs bytes and a size that is not negative.");
    }
    m_Bytes.View = {data, Base::CheckedCast<size_t>(size)};
}

TextAssetExStream::~TextAssetExStream() {
    Engine::LogExceptions([this] { Dispose(!m_Detached); });
}

size_t TextAssetExStream::Read(std::span<uint8_t> buffer) {
    const Base::ByteView remaining = Remaining();
    const size_t count = std::min(buffer.size(), remaining.size());
    std::copy_n(remaining.begin(), count, buffer.begin());
    m_Position += static_cast<int64_t>(count);
    return count;
}

int64_t TextAssetExStream::Length() const {
    return std::ssize(View());
}

int64_t TextAssetExStream::Position() const {
    CheckOpen();
    return m_Position;
}

void TextAssetExStream::SetPosition(int64_t position) {
    CheckOpen();
    if (position < 0) {
        throw Base::ArgumentOutOfRangeException("A stream's position cannot be negative.");
    }
    m_Position = position;
}

void TextAssetExStream::Write(Base::ByteView) {
    ThrowReadOnly();
}

void TextAssetExStream::SetLength(int64_t) {
    ThrowReadOnly();
}

Base::ByteView TextAssetExStream::View() const {
    CheckOpen();
    return m_Bytes.View;
}

Base::ByteView TextAssetExStream::Remaining() const {
    return View().subspan(static_cast<size_t>(std::min(m_Position, Length())));
}

void TextAssetExStream::Dispose(bool disposing) {
    if (std::exchange(m_Disposed, true)) {
        return;
    }
    m_Bytes = {};
    if (const auto release = std::exchange(OnDispoing, nullptr); release && disposing) {
        release();
    }
}

void TextAssetExStream::CheckOpen() const {
    if (m_Disposed) {
        throw Base::ObjectDisposedException("Cannot access a closed stream.");
    }
}

std::unique_ptr<TextAssetExStream> TextAssetEx::GetStream(const Engine::TextAsset& textAsset) {
    return std::make_unique<TextAssetExStream>(textAsset.Share());
}

} // namespace KVN::Misc
