/*
 * Turns a text with tags into one styled entry for each UTF-16 unit, so that an index into the
 * text is also an index into the result. Tags are first found, read and paired, and those without
 * a partner are dropped. A second pass then walks the text between the tags that are left with a
 * stack of styles, pushing at an opening tag and popping at a closing one. It relies on the
 * pairing: only tags that nest properly reach it, so the text's own style at the bottom is not
 * popped.
 */
#include "platform/ui/text/Markup.h"

#include "base/text/Utf.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string>

namespace Engine {
namespace {

constexpr size_t MaxTagLength = 128;
// Stands in for a quad's missing character, so that line breaking, which reads characters, meets
// an inline object there.
constexpr char32_t ObjectReplacement = 0xFFFC;

enum class TagName { Bold, Italic, Color, Size, Quad };

constexpr std::pair<std::string_view, TagName> TagNames[] = {{"b", TagName::Bold},
                                                             {"i", TagName::Italic},
                                                             {"color", TagName::Color},
                                                             {"size", TagName::Size},
                                                             {"quad", TagName::Quad}};

constexpr std::pair<std::string_view, uint32_t> ColorNames[] = {
    {"aqua", 0x00FFFF},    {"black", 0x000000},  {"blue", 0x0000FF},   {"brown", 0xA52A2A}, {"cyan", 0x00FFFF},
    {"fuchsia", 0xFF00FF}, {"gray", 0x808080},   {"green", 0x008000},  {"grey", 0x808080},  {"lime", 0x00FF00},
    {"magenta", 0xFF00FF}, {"maroon", 0x800000}, {"navy", 0x000080},   {"olive", 0x808000}, {"orange", 0xFFA500},
    {"purple", 0x800080},  {"red", 0xFF0000},    {"silver", 0xC0C0C0}, {"teal", 0x008080},  {"white", 0xFFFFFF},
    {"yellow", 0xFFFF00}};

// Start is the index of the opening "<" and End the one just after the ">". Rgba holds 0xRRGGBBAA,
// and a Size of 0 means that the tag sets none of its own.
struct Tag {
    TagName Name = TagName::Bold;
    size_t Start = 0;
    size_t End = 0;
    bool IsClosing = false;
    bool IsPaired = false;
    uint32_t Rgba = 0;
    float Size = 0;
    float Aspect = 1;
};

template <class T, size_t N>
std::optional<T> Lookup(const std::pair<std::string_view, T> (&table)[N], std::string_view name) {
    const auto found = std::ranges::find(table, name, &std::pair<std::string_view, T>::first);
    return found == std::end(table) ? std::nullopt : std::optional(found->second);
}

// Text made only of padding comes out empty: the first search finds nothing and all is removed,
// then the second gives npos, which wraps to 0 when 1 is added.
std::string_view Unquote(std::string_view text) {
    constexpr std::string_view Padding = " \"'";
    text.remove_prefix(std::min(text.find_first_not_of(Padding), text.size()));
    return text.substr(0, text.find_last_not_of(Padding) + 1);
}

// Reads as far as the number goes and ignores the rest, so "20px" gives 20. Infinity, NaN and
// negative values, which from_chars accepts, are refused.
std::optional<float> LeadingNumber(std::string_view text) {
    text = Unquote(text);
    float number = 0;
    const bool isNumber = std::from_chars(text.data(), text.data() + text.size(), number).ec == std::errc();
    return isNumber && std::isfinite(number) && number >= 0 ? std::optional(number) : std::nullopt;
}

std::optional<float> Attribute(std::string_view attributes, std::string_view name) {
    const size_t at = attributes.find(name);
    return at == std::string_view::npos ? std::nullopt : LeadingNumber(attributes.substr(at + name.size()));
}

std::optional<uint32_t> ParseRgba(std::string_view text) {
    if (!text.starts_with('#')) {
        const auto rgb = Lookup(ColorNames, text);
        // Names carry no alpha and get a full one: "red" becomes 0xFF0000FF.
        return rgb ? std::optional(*rgb << 8 | 0xFF) : std::nullopt;
    }
    text.remove_prefix(1);
    std::string digits;
    for (const char digit : text) {
        // Up to four digits are the short form, each doubled: "#F80" becomes "FF8800" and, with
        // full alpha added, "FF8800ff". Five digits stay five and fail the length test below.
        digits.append(text.size() <= 4 ? 2 : 1, digit);
    }
    if (digits.size() == 6) {
        digits += "ff";
    }
    uint32_t rgba = 0;
    const char* end = digits.data() + digits.size();
    return digits.size() == 8 && std::from_chars(digits.data(), end, rgba, 16).ptr == end ? std::optional(rgba)
                                                                                          : std::nullopt;
}

bool ReadArgument(std::string_view argument, Tag& tag) {
    // These take no argument, so "<b=1>" and "</size=3>" are refused, and so is a closing quad
    // tag, since a quad has no content.
    if (tag.IsClosing || tag.Name == TagName::Bold || tag.Name == TagName::Italic) {
        return argument.empty() && tag.Name != TagName::Quad;
    }
    if (tag.Name == TagName::Quad) {
        tag.Size = Attribute(argument, "size=").value_or(0);
        tag.Aspect = Attribute(argument, "width=").value_or(1);
        return true;
    }
    if (!argument.starts_with('=')) {
        return false;
    }
    argument = Unquote(argument.substr(1));
    if (tag.Name == TagName::Size) {
        const auto size = LeadingNumber(argument);
        tag.Size = size.value_or(0);
        return size.has_value();
    }
    const auto rgba = ParseRgba(argument);
    tag.Rgba = rgba.value_or(0);
    return rgba.has_value();
}

// Gives up at the next "<", so no unit is looked at twice.
std::optional<Tag> ReadTag(std::u16string_view text, size_t start) {
    char buffer[MaxTagLength];
    size_t length = 0;
    size_t at = start + 1;
    for (; at < text.size() && text[at] != u'>'; ++at) {
        const char16_t unit = text[at];
        // Refusing units above "~" makes the cast to char lossless, and the length test comes
        // before the write that would pass the buffer's end. Letters are lowered here because the
        // tables hold lower case only.
        if (unit == u'<' || unit > u'~' || length == MaxTagLength) {
            return std::nullopt;
        }
        buffer[length++] = static_cast<char>(unit >= u'A' && unit <= u'Z' ? unit - u'A' + u'a' : unit);
    }
    std::string_view body(buffer, length);
    Tag tag{.Start = start, .End = at + 1, .IsClosing = body.starts_with('/')};
    body.remove_prefix(tag.IsClosing ? 1 : 0);
    const size_t nameLength = std::min(body.find_first_of(" =/"), body.size());
    const auto name = Lookup(TagNames, body.substr(0, nameLength));
    if (at == text.size() || !name) {
        return std::nullopt;
    }
    tag.Name = *name;
    return ReadArgument(body.substr(nameLength), tag) ? std::optional(tag) : std::nullopt;
}

// Keeps a stack of the indices of open tags, and a closing tag can match only the latest. In
// "<b><i></b></i>" the "</b>" meets the open "<i>" and stays text, the "</i>" pairs, and the "<b>"
// is left without a partner.
std::vector<Tag> FindTags(std::u16string_view text) {
    std::vector<Tag> tags;
    std::vector<size_t> open;
    for (size_t at = text.find(u'<'); at != std::u16string_view::npos; at = text.find(u'<', at + 1)) {
        std::optional<Tag> tag = ReadTag(text, at);
        if (!tag) {
            continue;
        }
        if (tag->Name == TagName::Quad) {
            tag->IsPaired = true;
        } else if (!tag->IsClosing) {
            open.push_back(tags.size());
        } else if (!open.empty() && tags[open.back()].Name == tag->Name) {
            tag->IsPaired = tags[open.back()].IsPaired = true;
            open.pop_back();
        }
        tags.push_back(*tag);
    }
    std::erase_if(tags, [](const Tag& tag) { return !tag.IsPaired; });
    return tags;
}

// The alpha multiplied in is that of the whole text, not of an enclosing colour tag, so nested
// colours do not dim each other: 128 in the tag and 128 in the text give 128 * 128 / 255 = 64.
StyledUnit Opened(StyledUnit style, const Tag& tag, uint8_t textAlpha) {
    const auto channel = [&](int index) { return static_cast<uint8_t>(tag.Rgba >> (24 - 8 * index)); };
    if (tag.Name == TagName::Color) {
        // A text that fades out takes its coloured words with it.
        style.Tint = {channel(0), channel(1), channel(2), static_cast<uint8_t>(channel(3) * textAlpha / 255)};
    } else if (tag.Name == TagName::Size) {
        style.Size = tag.Size;
    } else {
        const FontStyle added = tag.Name == TagName::Bold ? FontStyle::Bold : FontStyle::Italic;
        style.Style = static_cast<FontStyle>(static_cast<int>(style.Style) | static_cast<int>(added));
    }
    return style;
}

void AppendHidden(size_t end, StyledUnit style, std::vector<StyledUnit>& units) {
    style.Is = StyledUnit::Kind::Hidden;
    units.resize(end, style);
}

void AppendCharacters(std::u16string_view text, size_t end, StyledUnit style, std::vector<StyledUnit>& units) {
    for (size_t at = units.size(); at < end;) {
        // This moves the index past the character, by two units for a surrogate pair; the hidden
        // entry then fills the second, which keeps entries and text in step.
        style.Character = Base::NextCodePoint(text, at);
        units.push_back(style);
        AppendHidden(at, style, units);
    }
}

StyledUnit QuadOf(const Tag& tag, StyledUnit style) {
    style.Is = StyledUnit::Kind::Quad;
    style.Character = ObjectReplacement;
    style.Size = tag.Size > 0 ? tag.Size : style.Size;
    style.Aspect = tag.Aspect;
    return style;
}

} // namespace

void ReadMarkup(std::u16string_view text, const TextGenerationSettings& settings, std::vector<StyledUnit>& units) {
    units.clear();
    std::vector<StyledUnit> styles{{.Style = settings.Style, .Tint = Color32::From(settings.Color)}};
    for (const Tag& tag : settings.RichText ? FindTags(text) : std::vector<Tag>()) {
        AppendCharacters(text, tag.Start, styles.back(), units);
        if (tag.Name == TagName::Quad) {
            units.push_back(QuadOf(tag, styles.back()));
        } else if (tag.IsClosing) {
            styles.pop_back();
        } else {
            styles.push_back(Opened(styles.back(), tag, styles.front().Tint.A));
        }
        // An opening tag's units get the new style and a closing tag's the restored one. A quad's
        // box has already taken the place of its "<", so only the rest of the tag is hidden.
        AppendHidden(tag.End, styles.back(), units);
    }
    AppendCharacters(text, text.size(), styles.back(), units);
}

} // namespace Engine
