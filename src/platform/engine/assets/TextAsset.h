#pragma once

#include "platform/engine/assets/Asset.h"
#include "platform/engine/assets/SharedBytes.h"

namespace Engine {

/// The bytes of a file that no importer claims, unchanged and uncopied.
class TextAsset : public Asset {
public:
    TextAsset() = default;
    explicit TextAsset(SharedBytes content) noexcept : m_Content(std::move(content)) {}
    explicit TextAsset(std::string_view text) : m_Content(SharedBytes::Own(Base::ToBytes(text))) {}

    /// Good while the asset is loaded.
    [[nodiscard]] Base::ByteView Bytes() const noexcept { return m_Content.View; }
    /// A copy of this keeps the same bytes readable after the asset and its bundle are gone.
    [[nodiscard]] const SharedBytes& Share() const noexcept { return m_Content; }
    /// Decoded by its byte-order mark, or else as UTF-8.
    [[nodiscard]] std::string Text() const;

    static void RegisterType();

private:
    SharedBytes m_Content;
};

} // namespace Engine
