#include "config/rtl/ArabicShaper.h"

#include "config/rtl/Tag.h"
#include "config/text/InlineTag.h"

#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/ushape.h>

namespace KVN::Localization::ArabicShaper {
namespace {

using UI::InlineTag;
using Utility::ListPool;

constexpr char32_t ArabicAlef = 0x0627;
constexpr char32_t ArabicYeh = 0x064A;
constexpr char32_t FarsiYeh = 0x06CC;
constexpr char32_t ArabicZero = 0x0660;
constexpr char32_t FarsiZero = 0x06F0;
constexpr char32_t Shadda = 0x0651;
constexpr char32_t ZeroWidthJoiner = 0x200D;
// The last code point that fits in one UTF-16 unit.
constexpr char32_t LastSingleUnit = 0xFFFF;
constexpr char16_t RightToLeftMark = 0x200F;
constexpr char16_t LeftToRightIsolate = 0x2066;
constexpr char16_t EndOfIsolate = 0x2069;
// Takes the place of what is no Arabic letter while shaping, and so ends the joining on both
// sides.
constexpr char16_t NonLetter = '.';
// Has no direction of its own, so a tag or a picture follows the text around it.
constexpr char16_t NeutralObject = 0xFFFC;

/// A mark, and its form together with a shadda.
constexpr std::pair<char32_t, char32_t> ShaddaForms[]{{0x064C, 0xFC5E}, {0x064D, 0xFC5F}, {0x064E, 0xFC60},
                                                      {0x064F, 0xFC61}, {0x0650, 0xFC62}, {0x0670, 0xFC63}};

// Only failures throw; ICU's warnings pass.
void Check(UErrorCode status) {
    if (U_FAILURE(status)) {
        throw Base::InvalidOperationException(u_errorName(status));
    }
}

bool IsDiacritic(char32_t character) {
    // These presentation forms are letters by their Unicode category, so the test for marks below
    // would miss them.
    const bool isMarkForm =
        (character >= 0xFC5E && character <= 0xFC63) || (character >= 0xFE70 && character <= 0xFE7F);
    return isMarkForm || (IsArabic(character) && u_charType(static_cast<UChar32>(character)) == U_NON_SPACING_MARK);
}

/// Whether the character belongs with the one before it, as an accent or a part of an emoji does. Arabic marks are
/// drawn from their letter's left edge, so they do change places with it.
bool Extends(char32_t previous, char32_t character) {
    // A skin tone extends the emoji before it, and an emoji after a zero width joiner belongs to
    // the same picture. Splitting either would change what is drawn.
    const auto kind = u_getIntPropertyValue(static_cast<UChar32>(character), UCHAR_GRAPHEME_CLUSTER_BREAK);
    const bool isJoinedEmoji = previous == ZeroWidthJoiner &&
                               u_hasBinaryProperty(static_cast<UChar32>(character), UCHAR_EXTENDED_PICTOGRAPHIC);
    return isJoinedEmoji || ((kind == U_GCB_EXTEND || kind == U_GCB_ZWJ) && !IsArabic(character));
}

// Arabic-Indic digits have a number class of their own and do not count.
bool IsRightToLeft(char32_t character) {
    const UCharDirection direction = u_charDirection(static_cast<UChar32>(character));
    return direction == U_RIGHT_TO_LEFT || direction == U_RIGHT_TO_LEFT_ARABIC;
}

/// One UTF-16 unit that is ordered as the character is, so that ICU's indices stay ours.
char16_t StandIn(char32_t character) {
    if (character <= LastSingleUnit) {
        // Two lone surrogates side by side could look like one character to ICU, and its indices
        // would no longer match the pieces.
        return U_IS_SURROGATE(character) ? NeutralObject : static_cast<char16_t>(character);
    }
    if (IsRightToLeft(character)) {
        return ArabicAlef;
    }
    return u_charDirection(static_cast<UChar32>(character)) == U_LEFT_TO_RIGHT ? u'a' : NeutralObject;
}

char32_t Localize(char32_t character, const Options& options) {
    // '7' becomes U+0667, or U+06F7 in Farsi.
    if (!options.PreserveNumbers && character >= '0' && character <= '9') {
        return (options.Farsi ? FarsiZero : ArabicZero) + (character - '0');
    }
    return options.Farsi && character == ArabicYeh ? FarsiYeh : character;
}

/// Calls `visit` with the position of each character that is shown as itself.
template <class Visit>
void ForEachShown(std::u32string_view text, bool fixTextTags, Visit visit) {
    std::optional<InlineTag> next = fixTextTags ? InlineTag::Find(text) : std::nullopt;
    for (size_t position = 0; position < text.size();) {
        // Searches on from the end of the tag just entered, so a link's name is not searched for
        // further inline tags.
        if (next && position > next->Start) {
            next = InlineTag::Find(text, std::max(position, next->End));
        }
        if (next && position == next->Start) {
            visit(position);
            // The first character has been visited for the whole tag. A link goes on with its
            // name, which is shown and needs shaping; other inline tags are skipped to their end.
            position = next->IsLink() ? next->NameStart : next->End;
        } else if (const auto tag = fixTextTags ? Tag::At(text, position) : std::nullopt) {
            // Unlike a change of style, a marker or a picture parts the letters around it.
            if (tag->Type == TagType::SelfContained) {
                visit(position);
            }
            // Tag's End is its last character, whereas InlineTag's is one past it. The skipped
            // style tag is not visited, so letters on its two sides still join.
            position = static_cast<size_t>(tag->End) + 1;
        } else {
            visit(position++);
        }
    }
}

// The ligatures of lam with the alefs, in isolated and final form.
bool IsLamAlef(char32_t form) {
    return form >= 0xFEF5 && form <= 0xFEFC;
}

/// One form for each letter, except that a lam and an alef share one.
void Shape(const std::vector<char16_t>& letters, std::vector<char16_t>& forms) {
    // An empty vector may have a null data pointer, which ICU refuses.
    if (letters.empty()) {
        return;
    }
    forms.resize(letters.size());
    const auto length = static_cast<int32_t>(letters.size());
    UErrorCode status = U_ZERO_ERROR;
    // The default options read logical order and let the result shrink by one for each lam-alef. A
    // result that fills the buffer exactly leaves no room for a terminator, which ICU reports only
    // as a warning.
    const int32_t written = u_shapeArabic(letters.data(), length, forms.data(), length, U_SHAPE_LETTERS_SHAPE, &status);
    Check(status);
    forms.resize(static_cast<size_t>(written));
}

/// Appends the character, or merges it with the last one where they are a shadda and its vowel.
void AppendCombiningShadda(std::u32string& output, char32_t character) {
    // Either order merges: U+0651 and U+064E become U+FC60. The two must be neighbours in the
    // output, so a tag between them keeps them apart.
    const char32_t last = output.empty() ? 0 : output.back();
    for (const auto& [mark, form] : ShaddaForms) {
        if ((last == Shadda && character == mark) || (last == mark && character == Shadda)) {
            output.back() = form;
            return;
        }
    }
    output += character;
}

/// A line, taken apart into the pieces that move as wholes, each knowing the tags that enclose it.
class Line {
public:
    // Keeps a view, so the text must outlive the line.
    Line(std::u32string_view text, bool fixTextTags, bool findLinks) : m_Text(text), m_FixTextTags(fixTextTags) {
        std::optional<InlineTag> next = fixTextTags && findLinks ? InlineTag::Find(text) : std::nullopt;
        for (size_t position = 0; position < text.size();) {
            if (next && position > next->Start) {
                next = InlineTag::Find(text, position);
            }
            const bool isInline = next && position == next->Start;
            position += isInline ? AddInlineTag(*next) : AddNext(position);
        }
    }

    // A tag is written again wherever reordering splits what it encloses. With Z as a
    // right-to-left letter, "x<b>yZ</b>" is shown in the order Z, x, y and written as
    // "<b>Z</b>x<b>y</b>".
    bool Write(std::u32string& output) {
        const auto order = ListPool<int32_t>::Borrow();
        FindDisplayOrder(*order);
        int scope = NoScope;
        for (const int32_t index : *order) {
            const Piece& piece = (*m_Pieces)[static_cast<size_t>(index)];
            if (piece.Is != Kind::Hidden) {
                const int wanted = Closed(piece.Scope);
                ChangeScope(std::exchange(scope, wanted), wanted, output);
                WritePiece(piece, output);
            }
        }
        // Closes what the last piece left open.
        ChangeScope(scope, NoScope, output);
        // Answers whether the line holds right-to-left characters, not whether the order changed.
        return std::ranges::any_of(m_Text, IsRightToLeft);
    }

private:
    // Below every index, so the comparison in ChangeScope leaves any scope on the way to none.
    static constexpr int NoScope = -1;

    // Verbatim text is written unchanged, a link has its name ordered on its own, and a hidden
    // piece takes part in the ordering only.
    enum class Kind { Character, Verbatim, Link, Hidden };

    struct Piece {
        Kind Is;
        std::u32string_view Text;
        int Scope;
        /// The scope that it opens, if it is an opening tag.
        int Opens = NoScope;
        // Whether ICU gave it a right-to-left level, in which case a bracket must be mirrored.
        bool Reversed = false;
    };

    /// An opening tag. One that is never closed encloses nothing, and is shown as text.
    struct Scope {
        Tag Opening;
        int Parent;
        bool IsClosed = false;
    };

    Scope& ScopeAt(int index) const { return (*m_Scopes)[static_cast<size_t>(index)]; }

    size_t Add(Kind kind, std::u32string_view text, char16_t standIn) {
        m_Pieces->push_back({kind, text, m_Current});
        m_StandIns->push_back(standIn);
        return text.size();
    }

    size_t AddInlineTag(const InlineTag& tag) {
        return Add(tag.IsLink() ? Kind::Link : Kind::Verbatim, m_Text.substr(tag.Start, tag.Length()), NeutralObject);
    }

    /// Answers how many characters it took.
    size_t AddNext(size_t position) {
        const std::optional<Tag> tag = Tag::At(m_Text, position);
        if (!tag) {
            return AddCharacter(position);
        }
        // These markers work even when text tags are off. Each becomes a bidi control that steers
        // ICU and is not written.
        const std::pair<std::string_view, char16_t> markers[]{
            {TagDef::LtrS, LeftToRightIsolate}, {TagDef::LtrE, EndOfIsolate}, {TagDef::Cut, RightToLeftMark}};
        for (const auto& [marker, control] : markers) {
            if (tag->Is(marker, m_Text)) {
                return Add(Kind::Hidden, tag->TextIn(m_Text), control);
            }
        }
        return m_FixTextTags ? AddTag(*tag) : AddCharacter(position);
    }

    size_t AddCharacter(size_t position) {
        const auto isFlagHalf = [&](size_t index) {
            return index < m_Text.size() &&
                   u_hasBinaryProperty(static_cast<UChar32>(m_Text[index]), UCHAR_REGIONAL_INDICATOR);
        };
        // Two regional indicators make a flag, so four in a row become two pieces.
        size_t end = position + (isFlagHalf(position) && isFlagHalf(position + 1) ? 2 : 1);
        while (end < m_Text.size() && Extends(m_Text[end - 1], m_Text[end])) {
            ++end;
        }
        return Add(Kind::Character, m_Text.substr(position, end - position), StandIn(m_Text[position]));
    }

    size_t AddTag(const Tag& tag) {
        const std::u32string_view text = tag.TextIn(m_Text);
        // Only the innermost open tag can be closed. In "<b><i></b>" the last tag does not match,
        // so it becomes a piece of its own and all three are shown as text. A match adds no piece,
        // since ChangeScope writes the closing tags.
        if (tag.Type == TagType::Closing && m_Current != NoScope &&
            ScopeAt(m_Current).Opening.HashCode == tag.HashCode) {
            ScopeAt(m_Current).IsClosed = true;
            m_Current = ScopeAt(m_Current).Parent;
            return text.size();
        }
        // Added before m_Current changes, so an opening tag lies in its parent's scope and not in
        // its own.
        Add(Kind::Verbatim, text, NeutralObject);
        if (tag.Type == TagType::Opening) {
            m_Scopes->push_back({tag, m_Current});
            m_Current = m_Pieces->back().Opens = static_cast<int>(m_Scopes->size()) - 1;
        }
        return text.size();
    }

    // Can run only after the whole line is read, when it is known which tags were closed. ICU's
    // ordering ignores a zero width joiner, so a hidden tag does not affect its neighbours.
    void HideClosedOpenings() {
        for (size_t index = 0; index < m_Pieces->size(); ++index) {
            if (Piece& piece = (*m_Pieces)[index]; piece.Opens != NoScope && ScopeAt(piece.Opens).IsClosed) {
                piece.Is = Kind::Hidden;
                (*m_StandIns)[index] = ZeroWidthJoiner;
            }
        }
    }

    void FindDisplayOrder(std::vector<int32_t>& order) {
        if (m_Pieces->empty()) {
            return;
        }
        HideClosedOpenings();
        // Shared by all lines, including the one that WritePiece makes for a link's name. The
        // order and the levels are therefore copied out here, before any piece is written.
        static UBiDi* const s_Bidi = ubidi_open();
        UErrorCode status = U_ZERO_ERROR;
        ubidi_setPara(s_Bidi, m_StandIns->data(), static_cast<int32_t>(m_StandIns->size()), UBIDI_RTL, nullptr,
                      &status);
        order.resize(m_Pieces->size());
        ubidi_getVisualMap(s_Bidi, order.data(), &status);
        // One check is enough, because ICU functions do nothing once the status is a failure.
        Check(status);
        for (const int32_t index : order) {
            (*m_Pieces)[static_cast<size_t>(index)].Reversed = ubidi_getLevelAt(s_Bidi, index) % 2 != 0;
        }
    }

    /// Whatever encloses an unclosed tag is unclosed too.
    int Closed(int scope) const { return scope != NoScope && ScopeAt(scope).IsClosed ? scope : NoScope; }

    // Leaves the inner scopes first and enters the outer ones first. From scope 2 to scope 1, both
    // inside 0, it closes 2, meets at 0 and opens 1.
    void ChangeScope(int from, int to, std::u32string& output) const {
        const auto toOpen = ListPool<int>::Borrow();
        // A scope's number is above its parent's, so the higher of the two is never their common ancestor.
        while (from != to) {
            if (from > to) {
                ScopeAt(from).Opening.AppendClosing(m_Text, output);
                from = Closed(ScopeAt(from).Parent);
            } else {
                toOpen->push_back(to);
                to = Closed(ScopeAt(to).Parent);
            }
        }
        for (auto scope = toOpen->rbegin(); scope != toOpen->rend(); ++scope) {
            output += ScopeAt(*scope).Opening.TextIn(m_Text);
        }
    }

    static void WritePiece(const Piece& piece, std::u32string& output) {
        const size_t start = output.size();
        // A link without right-to-left characters is written unchanged like other pieces.
        if (piece.Is == Kind::Link && std::ranges::any_of(piece.Text, IsRightToLeft)) {
            const size_t name = piece.Text.find('#') + 1;
            output += piece.Text.substr(0, name);
            // The name lies between '#' and the final bracket: in a link of 10 characters with '#'
            // at 4, it is the 4 characters from 5 on. Passing false for findLinks stops the
            // nesting at one level.
            Line(piece.Text.substr(name, piece.Text.size() - name - 1), true, false).Write(output);
            // A mirrored bracket would end the link early.
            std::replace(output.begin() + static_cast<ptrdiff_t>(start), output.end(), U']', U'[');
            output += ']';
            return;
        }
        output += piece.Text;
        // ICU has only given positions, so a '(' in right-to-left text has to be turned into ')'
        // here. Tags are left out, or their own brackets would be turned.
        if (piece.Is == Kind::Character && piece.Reversed) {
            output[start] = static_cast<char32_t>(u_charMirror(static_cast<UChar32>(output[start])));
        }
    }

    template <class T>
    using List = typename Utility::ObjectPool<std::vector<T>>::Lease;

    std::u32string_view m_Text;
    bool m_FixTextTags;
    // The innermost open scope while the line is being read.
    int m_Current = NoScope;
    List<Piece> m_Pieces = ListPool<Piece>::Borrow();
    /// What ICU orders in place of each piece.
    List<char16_t> m_StandIns = ListPool<char16_t>::Borrow();
    // Scopes are added as their tags open and stay in the list, so a parent comes before its
    // children.
    List<Scope> m_Scopes = ListPool<Scope>::Borrow();
};

} // namespace

// Includes the presentation forms, so it also holds for letters that Join has already shaped.
bool IsArabic(char32_t c) noexcept {
    return (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0870 && c <= 0x08FF) || (c >= 0xFB50 && c <= 0xFDFF) ||
           (c >= 0xFE70 && c <= 0xFEFF);
}

void Join(std::u32string_view text, const Options& options, std::u32string& output) {
    // Lies above U+10FFFF, so it cannot be mistaken for a character.
    constexpr char32_t Dropped = 0xFFFFFFFF;
    const auto work = TextPool::Borrow();
    const auto places = ListPool<size_t>::Borrow();
    const auto letters = ListPool<char16_t>::Borrow();
    const auto forms = ListPool<char16_t>::Borrow();
    *work = text;
    // With text tags on, characters inside a tag are not visited, so the digits of a size or a
    // colour stay as they are.
    ForEachShown(text, options.FixTextTags, [&](size_t position) {
        const char32_t character = (*work)[position] = Localize(text[position], options);
        // Left out of the letters, so a vowel mark does not part its neighbours. It stays in place
        // in the work text.
        if (!IsDiacritic(character)) {
            places->push_back(position);
            letters->push_back(IsArabic(character) || character == ZeroWidthJoiner ? StandIn(character) : NonLetter);
        }
    });
    Shape(*letters, *forms);
    // The forms may be fewer than the letters, hence two counters. Lam, alef, beh give two forms:
    // the first goes to the lam's place, the alef's is dropped, and the second goes to the beh's.
    for (size_t letter = 0, next = 0; letter < letters->size() && next < forms->size(); ++letter) {
        const char32_t form = (*forms)[next++];
        // A placeholder comes back unchanged and must not overwrite the character it stands for.
        if (form != (*letters)[letter]) {
            (*work)[(*places)[letter]] = form;
        }
        // A ligature that was already in the text took up one letter, so nothing after it is
        // dropped.
        if (IsLamAlef(form) && !IsLamAlef((*letters)[letter]) && ++letter < letters->size()) {
            (*work)[(*places)[letter]] = Dropped;
        }
    }
    for (const char32_t character : *work) {
        if (character != Dropped) {
            AppendCombiningShadda(output, character);
        }
    }
}

// Expects text that is already broken into lines, since the visual order is worked out for the
// whole of what it gets.
bool Reorder(std::u32string_view line, bool fixTextTags, std::u32string& output) {
    return Line(line, fixTextTags, true).Write(output);
}

} // namespace KVN::Localization::ArabicShaper
