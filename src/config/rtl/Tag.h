#pragma once

#include "base/Exception.h"

#include <optional>
#include <string_view>

namespace KVN::Localization {

/// The markers that steer the right-to-left rewrite, which removes them.
namespace TagDef {
/// What lies between these two keeps its left-to-right order.
inline constexpr std::string_view LtrS = "<ltr>";
inline constexpr std::string_view LtrE = "</ltr>";
/// Ends a run of left-to-right text: what follows goes to its left.
inline constexpr std::string_view Cut = "<cut/>";
/// Parts on either side are rewritten separately and stay where they are.
inline constexpr std::string_view Clip = "<clip/>";
} // namespace TagDef

enum class TagType { None = 0, Opening = 1, Closing = 2, SelfContained = 3 };

/// Where a rich-text tag lies, in code points. Of type None for a link or an inline sprite.
struct Tag {
    /// The first and the last character.
    int Start = 0;
    int End = 0;
    /// Of the name, whatever its case.
    int HashCode = 0;
    TagType Type = TagType::None;

    /// The tag that begins at exactly this position: "<", perhaps "/", a name of ASCII letters, and anything but "<"
    /// up to a ">" on the same line.
    [[nodiscard]] static std::optional<Tag> At(std::u32string_view text, size_t position) noexcept;

    [[nodiscard]] std::u32string_view TextIn(std::u32string_view text) const noexcept {
        return text.substr(static_cast<size_t>(Start), static_cast<size_t>(End - Start) + 1);
    }
    [[nodiscard]] std::u32string_view NameIn(std::u32string_view text) const noexcept;
    /// Whether it is this one of TagDef.
    [[nodiscard]] bool Is(std::string_view marker, std::u32string_view text) const noexcept;
    /// Appends the tag that closes this one.
    void AppendClosing(std::u32string_view text, std::u32string& output) const;
};

struct TagLocation {
    Tag tag;
    std::u32string_view text;
};

struct TagMatchException : Base::Exception {
    using Exception::Exception;
};

} // namespace KVN::Localization
