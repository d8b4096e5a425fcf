/*
 * Rewrites Arabic text so that a component that sets characters from left to right shows it in
 * reading order. Text is decoded to code points, Fill completes the tag pairs within each line and
 * clip part, and each part is joined and then put into display order. The form that takes a
 * generator splits this work: it joins first, lets the generator measure and break the joined
 * text, and reorders last, since reordering before the breaks would put the end of the text on the
 * top line. Work buffers are borrowed from pools, and text that NeedFix turns down keeps its
 * characters as they are.
 */
#include "config/rtl/RTLSupport.h"

#include "base/Immortal.h"
#include "base/text/Utf.h"
#include "config/localization/LocalizationMgr.h"
#include "config/rtl/ArabicShaper.h"
#include "config/text/InlineTag.h"
#include "platform/engine/Log.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/text/TextGenerator.h"
#include "resources/facade/ResourceMgr.h"

namespace KVN::Localization {
namespace {

using ArabicShaper::TextPool;
using Utility::ListPool;

constexpr std::u32string_view Newline = U"\n";
constexpr std::u32string_view CutMarker = U"<cut/>";
constexpr std::u32string_view ClipMarker = U"<clip/>";

// Maps a font's name to a file under FontFolderPath. Loaded stays null until RemapFont manages to
// load that file.
struct Substitute {
    std::string_view FontName;
    std::string_view FileName;
    Engine::Ref<Engine::Font> Loaded;
};

void Decode(std::string_view text, std::u32string& output) {
    output.clear();
    output.reserve(RTLSupport::DefaultBufferSize);
    // NextCodePoint moves the position on, so the loop has no step of its own.
    for (size_t position = 0; position < text.size();) {
        output += Base::NextCodePoint(text, position);
    }
}

/// Calls `visit(part, isFirst)` for the parts between the separators, empty ones included.
template <class Visit>
void ForEachPart(std::u32string_view text, std::u32string_view separator, Visit visit) {
    // The bound is inclusive so that an empty text, or one that ends in a separator, still yields
    // an empty last part. For "a\n" the parts are "a" and, with start at 2, an empty one; start
    // then becomes 3 and the loop ends.
    for (size_t start = 0; start <= text.size();) {
        const size_t end = std::min(text.find(separator, start), text.size());
        visit(text.substr(start, end - start), start == 0);
        start = end + separator.size();
    }
}

/// Calls `write` for each line, and puts one newline between what the calls append to `output`.
template <class Write>
void RewriteLines(std::u32string_view text, std::u32string& output, Write write) {
    ForEachPart(text, Newline, [&](std::u32string_view line, bool isFirst) {
        if (!isFirst) {
            output += Newline;
        }
        write(line);
    });
}

bool ReorderLines(std::u32string_view text, bool fixTextTags, std::u32string& output) {
    bool rightToLeft = false;
    // The |= calls Reorder for every line even once the flag is set, which matters because the
    // call also writes the line.
    RewriteLines(text, output,
                 [&](std::u32string_view line) { rightToLeft |= ArabicShaper::Reorder(line, fixTextTags, output); });
    return rightToLeft;
}

/// Throws TagMatchException, and leaves the text balanced up to the tag at fault.
void BalanceAcross(std::u32string& text, std::u32string_view separator) {
    const auto source = TextPool::Borrow();
    const auto open = ListPool<Tag>::Borrow();
    // The text takes the empty pooled buffer and is rebuilt from its old contents. The open tags
    // are offsets into those contents, so the source must stay unchanged until the end.
    source->swap(text);
    const std::u32string_view rest = *source;
    for (size_t position = 0; position < rest.size();) {
        if (rest.substr(position).starts_with(separator)) {
            // The innermost tag closes first, and the tags reopen in their original order with
            // their attributes. With a newline as separator, "<b><i>x\ny</i></b>" becomes
            // "<b><i>x</i></b>\n<b><i>y</i></b>".
            std::for_each(open->rbegin(), open->rend(), [&](const Tag& tag) { tag.AppendClosing(rest, text); });
            text += separator;
            std::ranges::for_each(*open, [&](const Tag& tag) { text += tag.TextIn(rest); });
            position += separator.size();
            continue;
        }
        const std::optional<Tag> tag = Tag::At(rest, position);
        if (tag && tag->Type == TagType::Opening) {
            open->push_back(*tag);
        } else if (tag && tag->Type == TagType::Closing) {
            // Only the innermost open tag may be closed, so "<b><i></b>" fails at "</b>". The
            // remainder is appended before the throw because the swap has emptied the caller's
            // string, and the text would otherwise be cut short.
            if (open->empty() || open->back().HashCode != tag->HashCode) {
                text += rest.substr(position);
                throw TagMatchException(Base::Format("Rich text tag match exception: {0}, tag pos: ({1}, {2})",
                                                     Base::ToUtf8(tag->TextIn(rest)), tag->Start, tag->End));
            }
            open->pop_back();
        }
        // A tag is copied like other text, one character per turn. Its later characters cannot
        // start a second tag, since Tag::At accepts no "<" before the closing ">".
        text += rest[position++];
    }
}

/// Lays the paragraph out without its markers, which would be measured as text. `origins` receives, for each UTF-16
/// unit that the generator saw, its position in the paragraph.
void LayOut(std::u32string_view paragraph, Engine::TextGenerator& generator, Engine::TextGenerationSettings settings,
            std::vector<int>& origins) {
    std::string shown;
    for (size_t position = 0; position < paragraph.size(); ++position) {
        const std::optional<Tag> tag = Tag::At(paragraph, position);
        if (tag &&
            (tag->Is(TagDef::LtrS, paragraph) || tag->Is(TagDef::LtrE, paragraph) || tag->Is(TagDef::Cut, paragraph))) {
            // End is the tag's last character; the loop's own step then moves past it.
            position = static_cast<size_t>(tag->End);
            continue;
        }
        Base::AppendUtf8(shown, paragraph[position]);
        // A character above U+FFFF takes two UTF-16 units and so two entries. With such a
        // character at position 1 of three, origins holds 0, 1, 1, 2.
        origins.insert(origins.end(), paragraph[position] > 0xFFFF ? 2 : 1, static_cast<int>(position));
    }
    // Lines that were cut off would stay part of the last one, which once reordered would show the text's very end.
    if (!settings.BestFit) {
        // The settings were passed by value, so the caller's overflow mode is not touched.
        settings.VerticalOverflow = Engine::VerticalWrapMode::Overflow;
    }
    generator.Populate(shown, settings);
}

/// Puts a newline before the last character of each line but the last, and says whether there are several.
bool BreakLines(std::u32string& paragraph, Engine::TextGenerator& generator,
                const Engine::TextGenerationSettings& settings) {
    const auto origins = ListPool<int>::Borrow();
    LayOut(paragraph, generator, settings, *origins);
    const std::span<const Engine::LineInfo> lines = generator.Lines();
    if (lines.size() < 2) {
        return false;
    }
    const auto spans = ListPool<Tag>::Borrow();
    RTLSupport::FindTags(paragraph, *spans);
    int previous = static_cast<int>(paragraph.size());
    // Going from the last line up keeps the positions in origins and spans valid, since each
    // newline goes in behind the places still to be handled.
    for (size_t line = lines.size() - 1; line > 0; --line) {
        // The unit before a line's start is the last one of the line above: a start of 10 gives 9.
        // A start of 0 wraps to a huge value, fails the range test and gives index 0, where no
        // newline is inserted.
        const auto lastUnit = static_cast<size_t>(lines[line].StartCharIndex - 1);
        int index = lastUnit < origins->size() ? (*origins)[lastUnit] : 0;
        // A break inside a tag or link would split it, so it moves to the front: for a span from 4
        // to 9, index 7 becomes 4. FindTags lists links after tags, so a break moved to the start
        // of a tag within a link moves on to the start of the link.
        for (const Tag& span : *spans) {
            index = index > span.Start && index <= span.End ? span.Start : index;
        }
        // Two breaks inside one link move to the same place.
        if (index >= 1 && index < previous) {
            paragraph.insert(static_cast<size_t>(index), Newline);
            previous = index;
        }
    }
    // A new break may separate an opening tag from its closing one, and ReorderLines handles each
    // line alone, so the pairs must be completed again.
    RTLSupport::Fill(paragraph);
    return true;
}

} // namespace

bool RTLSupport::IsActive() noexcept {
    return LocalizationMgr::IsArabic();
}

bool RTLSupport::HasArabic(std::string_view text) noexcept {
    for (size_t position = 0; position < text.size();) {
        if (ArabicShaper::IsArabic(Base::NextCodePoint(text, position))) {
            return true;
        }
    }
    return false;
}

bool RTLSupport::NeedFix(std::string_view text) noexcept {
    if (HasArabic(text)) {
        return true;
    }
    // Only the first colon counts, and it needs a space on at least one side. "Level: 5" has its
    // colon at 5 and a space at 6, so it qualifies; "12:30" does not.
    const size_t colon = IsActive() ? text.find(':') : text.npos;
    return colon != text.npos && colon >= 1 && (text[colon - 1] == ' ' || text.substr(colon + 1).starts_with(' '));
}

std::string RTLSupport::Fix(std::string_view input, bool farsi, bool fixTextTags, bool preserveNumbers,
                            bool fixLigature) {
    if (!NeedFix(input)) {
        return std::string(input);
    }
    const auto output = TextPool::Borrow();
    Fix(input, *output, farsi, fixTextTags, preserveNumbers, fixLigature);
    return Base::ToUtf8(*output);
}

void RTLSupport::Fix(std::string_view input, std::u32string& output, bool farsi, bool fixTextTags, bool preserveNumbers,
                     bool fixLigature) {
    if (!NeedFix(input)) {
        Decode(input, output);
        return;
    }
    const auto text = TextPool::Borrow();
    const auto fixed = TextPool::Borrow();
    Decode(input, *text);
    if (fixTextTags) {
        // Must come before the split below, which hands over each line and clip part separately,
        // so that none holds half a pair.
        Fill(*text);
    }
    output.clear();
    RewriteLines(*text, output, [&](std::u32string_view line) {
        ForEachPart(line, ClipMarker, [&](std::u32string_view segment, bool) {
            // FixRTL replaces what the buffer held, so one buffer serves all segments. They are
            // appended in their original order, without the clip markers between them.
            FixRTL(segment, *fixed, farsi, fixTextTags, preserveNumbers, fixLigature);
            output += *fixed;
        });
    });
}

FixResult RTLSupport::Fix(std::string_view input, Engine::TextGenerator& textGenerator,
                          const Engine::TextGenerationSettings& textGenerationSettings, bool farsi, bool fixTextTags,
                          bool preserveNumbers) {
    if (!NeedFix(input)) {
        return {.text = std::string(input)};
    }
    const auto joined = TextPool::Borrow();
    const auto paragraph = TextPool::Borrow();
    const auto output = TextPool::Borrow();
    // The last argument keeps the letters in logical order. The generator has to measure the
    // joined forms, whose widths can differ from those of separate letters, and break them in
    // reading order.
    Fix(input, *joined, farsi, fixTextTags, preserveNumbers, false);
    FixResult result;
    RewriteLines(*joined, *output, [&](std::u32string_view line) {
        *paragraph = line;
        // BreakLines also inserts the newlines into the paragraph, so it has to run for each line
        // that is not empty, whatever the flag already says. ReorderLines then splits the
        // paragraph at those newlines.
        result.generateNewLines |= !line.empty() && BreakLines(*paragraph, textGenerator, textGenerationSettings);
        result.serialOrder |= ReorderLines(*paragraph, fixTextTags, *output);
    });
    result.text = Base::ToUtf8(*output);
    return result;
}

void RTLSupport::FixRTL(std::string_view input, std::u32string& output, bool farsi, bool fixTextTags,
                        bool preserveNumbers, bool fixLigature) {
    const auto text = TextPool::Borrow();
    Decode(input, *text);
    FixRTL(*text, output, farsi, fixTextTags, preserveNumbers, fixLigature);
}

void RTLSupport::FixRTL(std::u32string_view input, std::u32string& output, bool farsi, bool fixTextTags,
                        bool preserveNumbers, bool fixLigature) {
    const auto joined = TextPool::Borrow();
    // Joining comes first because a letter's form depends on its neighbours in logical order,
    // which Reorder changes.
    ArabicShaper::Join(input, {farsi, fixTextTags, preserveNumbers}, *joined);
    output.clear();
    if (fixLigature) {
        ArabicShaper::Reorder(*joined, fixTextTags, output);
    } else {
        output += *joined;
    }
}

// The two unnamed options are settings of Join, which these lines have already been through.
bool RTLSupport::FixLines(std::u32string_view input, std::u32string& output, bool /*farsi*/, bool fixTextTags,
                          bool /*preserveNumbers*/) {
    if (!output.empty()) {
        output += Newline;
    }
    return ReorderLines(input, fixTextTags, output);
}

void RTLSupport::Fill(std::u32string& text) {
    try {
        // Each pass works on the result of the one before. Balanced text passes through unchanged,
        // so BreakLines can run this again on text that Fix has already filled. A mismatch also
        // skips the separators still to come.
        for (const std::u32string_view separator : {Newline, CutMarker, ClipMarker}) {
            BalanceAcross(text, separator);
        }
    } catch (const TagMatchException& error) {
        // The text still holds all its characters here, so callers carry on with it after the log
        // entry.
        Engine::Log::Error("阿语富文本标记配对异常: " + error.Message());
    } catch (const Base::Exception& error) {
        Engine::Log::Error(error.Message() + '\n' + error.StackTrace());
    }
}

void RTLSupport::FindTags(std::u32string_view input, std::vector<Tag>& list) {
    for (size_t position = 0; position < input.size(); ++position) {
        if (const std::optional<Tag> tag = Tag::At(input, position)) {
            list.push_back(*tag);
        }
    }
    for (auto tag = UI::InlineTag::Find(input); tag; tag = UI::InlineTag::Find(input, tag->End)) {
        // InlineTag ends just past the link, while Tag keeps the last character: an end of 10 is
        // stored as 9.
        list.push_back({.Start = static_cast<int>(tag->Start), .End = static_cast<int>(tag->End) - 1});
    }
}

Engine::Ref<Engine::Font> RTLSupport::RemapFont(Engine::Font* font) {
    static Base::Immortal<std::array<Substitute, 2>> s_FontMap(std::array{
        Substitute{"Q9Burbank", "SFArabicRounded-Regular.ttf", {}}, Substitute{"Q9Noto", "SFArabic-Regular.ttf", {}}});
    // A null font is handled like one without a substitute and is returned as null.
    const auto entry = font ? std::ranges::find(*s_FontMap, font->Name(), &Substitute::FontName) : s_FontMap->end();
    if (entry == s_FontMap->end()) {
        return font;
    }
    // A failed load leaves Loaded null, so this call falls back to the given font and the next one
    // tries again.
    if (!entry->Loaded) {
        entry->Loaded =
            ResourceMgr::TryLoadResource<Engine::Font>(Base::Format("{0}/{1}", FontFolderPath, entry->FileName));
    }
    return entry->Loaded ? entry->Loaded : Engine::Ref(font);
}

Engine::TextAnchor RTLSupport::RemapToRtlAlignment(Engine::TextAnchor alignment) noexcept {
    using enum Engine::TextAnchor;
    // Centred and right-hand values reach the default, so mapping twice gives the same as mapping
    // once.
    switch (alignment) {
    case UpperLeft:
        return UpperRight;
    case MiddleLeft:
        return MiddleRight;
    case LowerLeft:
        return LowerRight;
    default:
        return alignment;
    }
}

} // namespace KVN::Localization
