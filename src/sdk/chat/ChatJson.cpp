/*
 * Reads and writes chat JSON in two ways. The quick way runs a Scanner over the text, which notes
 * each value's kind and a view of its characters, keeps the outermost members in a QuickObject,
 * and lets QuickRead and QuickScalar turn those tokens into field values. Where a step returns
 * false, the general way decides: ParseBounded checks size and nesting and builds a value tree,
 * from which ReadField takes the fields or throws. WriteField and WriteJson go the other way
 * through the same kind of tree. Tokens and keys own no characters, so the scanned text must
 * outlive them.
 */
#include "sdk/chat/ChatJson.h"

#include "base/codec/Json.h"
#include "sdk/core/json/JsonCursor.h"

#include <charconv>
#include <limits>

namespace NYX::Chat {
namespace {

/// Checks a JSON text as the general parser does, and finds the members of its objects.
struct Scanner : JsonCursor {
    /// One value from here, after any white space, checked whole.
    bool Value(QuickToken& token, size_t depth) {
        SkipSpace();
        if (At >= Text.size()) {
            return false;
        }
        switch (Text[At]) {
        case '"':
            return String(token);
        case '{':
        case '[':
            // `depth` counts the arrays and objects already open around this value. With MaxDepth
            // 16, a bracket met at depth 15 opens the sixteenth level and one met at depth 16 is
            // declined, the same bound that ParseBounded applies through NestingDepth.
            return depth < ChatLimits::MaxDepth && Container(token, depth + 1);
        case 't':
            token.Type = QuickToken::Kind::True;
            return Word("true");
        case 'f':
            token.Type = QuickToken::Kind::False;
            return Word("false");
        case 'n':
            token.Type = QuickToken::Kind::Null;
            return Word("null");
        default:
            // Whatever starts no other kind ends up here and fails on its first character. That is
            // how the trailing comma in `[1,]` is declined: the value expected after the comma
            // begins with `]`.
            return Number(token);
        }
    }

    /// A string from its opening quote. Declines what the general parser refuses: control characters, unknown
    /// escapes, lone surrogates and bytes that are no UTF-8.
    bool String(QuickToken& token) {
        const size_t start = ++At;
        token.Type = QuickToken::Kind::Text;
        token.Escaped = false;
        while (At < Text.size()) {
            const auto c = static_cast<unsigned char>(Text[At]);
            if (c == '"') {
                // The length is taken before `At` moves, so the closing quote is consumed but left
                // out of `Raw`. For `"ab"` at 0, `start` is 1 and `At` is 3 at the closing quote:
                // `Raw` is `ab` and `At` ends at 4.
                token.Raw = Text.substr(start, At++ - start);
                return true;
            }
            if (c == '\\') {
                token.Escaped = true;
                if (!Escape()) {
                    return false;
                }
            } else if (c < 0x20) {
                return false;
            } else if (c < 0x80) {
                ++At;
            } else if (!Utf8(c)) {
                return false;
            }
        }
        return false;
    }

    /// One escape, from its backslash.
    bool Escape() {
        if (At + 1 >= Text.size()) {
            return false;
        }
        switch (Text[At + 1]) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
            At += 2;
            return true;
        case 'u': {
            const int32_t unit = Hex(At + 2);
            // A low surrogate may come only as the second half of a pair, which the next branch
            // consumes, so one met first is alone.
            if (unit >= 0xDC00 && unit <= 0xDFFF) {
                return false;
            }
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                if (At + 7 >= Text.size() || Text[At + 6] != '\\' || Text[At + 7] != 'u') {
                    return false;
                }
                const int32_t low = Hex(At + 8);
                if (low < 0xDC00 || low > 0xDFFF) {
                    return false;
                }
                // Both escapes of the pair are passed at once, six characters each, so the second
                // is not judged on its own as a lone low surrogate.
                At += 12;
                return true;
            }
            At += 6;
            // Bad digits gave -1, which passed by both surrogate tests and is refused here. `At`
            // has then moved too far, which does no harm because a false result ends the whole
            // scan.
            return unit >= 0;
        }
        default:
            return false;
        }
    }

    /// The four hex digits from `from`, or -1.
    [[nodiscard]] int32_t Hex(size_t from) const {
        if (from + 4 > Text.size()) {
            return -1;
        }
        int32_t unit = 0;
        for (size_t i = from; i < from + 4; ++i) {
            const char c = Text[i];
            const int32_t digit = c >= '0' && c <= '9'   ? c - '0'
                                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                         : -1;
            if (digit < 0) {
                return -1;
            }
            unit = unit * 16 + digit;
        }
        return unit;
    }

    /// One well-formed UTF-8 sequence from its lead byte: no overlong forms, no surrogates, nothing above U+10FFFF.
    bool Utf8(unsigned char lead) {
        size_t length = 0;
        // The range of the second byte alone depends on the lead; later bytes take 0x80 to 0xBF.
        // After E0 it starts at A0 and after F0 at 90, which shuts out overlong forms; after ED it
        // ends at 9F, before the surrogates, and after F4 at 8F, which stops at U+10FFFF.
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (At + length > Text.size()) {
            return false;
        }
        for (size_t i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(Text[At + i]);
            if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) {
                return false;
            }
        }
        At += length;
        return true;
    }

    /// An integer that fits 64 bits; a fraction, an exponent or a larger number is the general parser's.
    bool Number(QuickToken& token) {
        const size_t start = At;
        if (At < Text.size() && Text[At] == '-') {
            ++At;
        }
        // A leading zero ends the number. In `01` the scan stops before the `1`, and the caller,
        // finding neither a comma nor a closing bracket there, declines the text.
        if (At < Text.size() && Text[At] == '0') {
            ++At;
        } else if (At < Text.size() && Text[At] >= '1' && Text[At] <= '9') {
            while (At < Text.size() && Text[At] >= '0' && Text[At] <= '9') {
                ++At;
            }
        } else {
            return false;
        }
        if (At < Text.size() && (Text[At] == '.' || Text[At] == 'e' || Text[At] == 'E')) {
            return false;
        }
        const char* begin = Text.data() + start;
        const auto [end, error] = std::from_chars(begin, Text.data() + At, token.Number);
        token.Type = QuickToken::Kind::Int;
        // The syntax is already checked, so what can still fail is the range: 9223372036854775807
        // is taken, 9223372036854775808 is declined.
        return error == std::errc() && end == Text.data() + At;
    }

    bool Word(std::string_view word) {
        // `substr` shortens itself at the end of the text, so a cut-off `tru` compares unequal
        // without a bounds check. What follows the word is left to the caller: in `truex` the word
        // matches and the next expected character does not.
        if (Text.substr(At, word.size()) != word) {
            return false;
        }
        At += word.size();
        return true;
    }

    /// An object or array from its opening bracket, checked whole.
    bool Container(QuickToken& token, size_t depth) {
        const size_t start = At;
        const bool object = Text[At++] == '{';
        token.Type = object ? QuickToken::Kind::Object : QuickToken::Kind::Array;
        // Members of a nested object are checked but not kept. Its `Raw` span lets ReadQuickObject
        // scan it again when a field asks for it, so the number of its members does not matter
        // until then.
        if (!(object ? Members(nullptr, depth) : Elements(depth))) {
            return false;
        }
        token.Raw = Text.substr(start, At - start);
        return true;
    }

    /// An object's members, after its opening brace, kept in `object` when one is given. A key with an escape is
    /// declined, since the keys are compared as they stand.
    bool Members(QuickObject* object, size_t depth) {
        if (Take('}')) {
            return true;
        }
        do {
            QuickToken key;
            QuickToken value;
            SkipSpace();
            // The order of these tests matters: `String` steps over one character without looking
            // at it, so the quote must be confirmed first, and the value can be read only after
            // its colon. A full `object` declines the text at its 33rd member, repeated keys
            // counted.
            if (At >= Text.size() || Text[At] != '"' || !String(key) || key.Escaped || !Take(':') ||
                !Value(value, depth) || (object && !object->Add(key.Raw, value))) {
                return false;
            }
        } while (Take(','));
        return Take('}');
    }

    bool Elements(size_t depth) {
        if (Take(']')) {
            return true;
        }
        do {
            QuickToken element;
            if (!Value(element, depth)) {
                return false;
            }
        } while (Take(','));
        return Take(']');
    }
};

// Appends one code point as UTF-8; the branch picks the length and each further byte carries six
// bits. U+20AC is below 0x10000 and becomes E2 82 AC. The caller joins surrogate pairs beforehand.
void AppendUtf8(std::string& out, uint32_t point) {
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        out += static_cast<char>(0xC0 | (point >> 6));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += static_cast<char>(0xE0 | (point >> 12));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (point >> 18));
        out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
}

} // namespace

std::string QuickToken::Text() const {
    if (!Escaped) {
        return std::string(Raw);
    }
    // The scan has checked every escape already.
    const Scanner hex{{Raw}};
    std::string out;
    out.reserve(Raw.size());
    for (size_t at = 0; at < Raw.size();) {
        const size_t escape = Raw.find('\\', at);
        if (escape == std::string_view::npos) {
            out.append(Raw.substr(at));
            break;
        }
        out.append(Raw.substr(at, escape - at));
        // Reading past the backslash without a bounds check relies on `Raw` coming from
        // `Scanner::String`, which lets no backslash stand last.
        const char kind = Raw[escape + 1];
        at = escape + 2;
        switch (kind) {
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'u': {
            auto point = static_cast<uint32_t>(hex.Hex(at));
            at += 4;
            if (point >= 0xD800 && point <= 0xDBFF) {
                point = 0x10000 + ((point - 0xD800) << 10) + (static_cast<uint32_t>(hex.Hex(at + 2)) - 0xDC00);
                at += 6;
            }
            AppendUtf8(out, point);
            break;
        }
        default: // '"', '\\' and '/' stand for themselves.
            out += kind;
            break;
        }
    }
    return out;
}

const QuickToken& QuickObject::Find(std::string_view key) const noexcept {
    // Static, so that the returned reference stays valid. Its kind is Absent, which the QuickRead
    // overloads treat like null, so a missing key needs no case of its own.
    static const QuickToken s_Absent;
    // Searching from the end makes the last of several equal keys win; `Add` stores them all.
    for (size_t index = m_Size; index-- > 0;) {
        if (m_Keys[index] == key) {
            return m_Values[index];
        }
    }
    return s_Absent;
}

bool QuickObject::Add(std::string_view key, const QuickToken& value) noexcept {
    if (m_Size == Capacity) {
        return false;
    }
    m_Keys[m_Size] = key;
    m_Values[m_Size++] = value;
    return true;
}

bool ReadQuickObject(std::string_view text, QuickObject& object) {
    // Old members go first, even when the text is then declined. After a later failure `object`
    // may hold the members found up to that point, so its content counts only when the result is
    // true.
    object.Clear();
    if (text.size() > ChatLimits::MaxFrameBytes) {
        return false;
    }
    Scanner scanner{{text}};
    // The outermost object is level 1, which is where the depth count in `Value` starts.
    if (!scanner.Take('{') || !scanner.Members(&object, 1)) {
        return false;
    }
    scanner.SkipSpace();
    // Anything but white space after the closing brace declines the text.
    return scanner.At == text.size();
}

bool ReadQuickObject(const QuickToken& token, QuickObject& object) {
    object.Clear();
    // Scanning starts behind the opening brace, so the token must be of kind Object, which the
    // callers here test first. Depth restarts at 1, which declines nothing new since the earlier
    // scan held the whole text to the limit. The member capacity does apply now, so an object that
    // passed as a nested value can still be declined.
    Scanner scanner{{token.Raw, 1}};
    return scanner.Members(&object, 1);
}

bool QuickElements::Next(QuickToken& element) {
    // `m_At` is 1 just behind the opening bracket and larger once an element has been read, which
    // is how the first element is told from the rest.
    Scanner scanner{{m_Text, m_At}};
    // Every element but the first follows a comma; the end of the array follows its last element.
    if (m_At > 1 && !scanner.Take(',')) {
        return false;
    }
    scanner.SkipSpace();
    if (scanner.At >= m_Text.size() || m_Text[scanner.At] == ']' || !scanner.Value(element, 1)) {
        return false;
    }
    // Stored only on success, so calling again at the end of the array returns false again.
    m_At = scanner.At;
    return true;
}

bool QuickRead(const QuickToken& in, std::string& value) {
    switch (in.Type) {
    case QuickToken::Kind::Absent:
    case QuickToken::Kind::Null:
        value.clear();
        return true;
    case QuickToken::Kind::Text:
        value = in.Text();
        return true;
    default:
        return false;
    }
}

bool QuickRead(const QuickToken& in, std::optional<std::string>& value) {
    if (in.IsNull()) {
        value.reset();
        return true;
    }
    // The optional is filled before the read, so a declined token leaves an empty string in it.
    // FromJsonText starts over with a fresh record in that case.
    return QuickRead(in, value.emplace());
}

bool QuickRead(const QuickToken& in, bool& value) {
    if (in.Type != QuickToken::Kind::True && in.Type != QuickToken::Kind::False && !in.IsNull()) {
        return false;
    }
    // An absent or null token gives false.
    value = in.Type == QuickToken::Kind::True;
    return true;
}

bool QuickRead(const QuickToken& in, int32_t& value) {
    int64_t wide = 0;
    // A number outside 32 bits is declined, not cut down; the general ReadField then reports it
    // with an OverflowException.
    if (!QuickRead(in, wide) || wide < std::numeric_limits<int32_t>::min() ||
        wide > std::numeric_limits<int32_t>::max()) {
        return false;
    }
    value = static_cast<int32_t>(wide);
    return true;
}

bool QuickRead(const QuickToken& in, int64_t& value) {
    if (in.IsNull()) {
        value = 0;
        return true;
    }
    // `value` is written even when the token is no integer, so it means nothing after a false
    // result.
    value = in.Number;
    return in.Type == QuickToken::Kind::Int;
}

bool QuickRead(const QuickToken& in, std::optional<TextMap>& value) {
    if (in.IsNull()) {
        value.reset();
        return true;
    }
    QuickObject members;
    if (in.Type != QuickToken::Kind::Object || !ReadQuickObject(in, members)) {
        return false;
    }
    TextMap& map = value.emplace();
    for (size_t index = 0; index < members.Size(); ++index) {
        // `Set` yields the stored text, which is filled in place. A null member becomes an empty
        // text, and one of another kind declines the whole map.
        if (!QuickRead(members.Value(index), map.Set(std::string(members.Key(index)), {}))) {
            return false;
        }
    }
    return true;
}

bool QuickScalar(const QuickToken& in, Base::Value& value) {
    switch (in.Type) {
    case QuickToken::Kind::Absent:
    case QuickToken::Kind::Null:
        value = Base::Value();
        return true;
    case QuickToken::Kind::True:
    case QuickToken::Kind::False:
        value = in.Type == QuickToken::Kind::True;
        return true;
    case QuickToken::Kind::Int:
        value = in.Number;
        return true;
    case QuickToken::Kind::Text:
        value = in.Text();
        return true;
    default:
        // Objects and arrays have no scalar form, so a field with a converter that meets one is
        // left to the general reader.
        return false;
    }
}

size_t NestingDepth(std::string_view text) noexcept {
    size_t depth = 0;
    size_t deepest = 0;
    bool inString = false;
    for (size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (inString) {
            if (c == '\\') {
                // Skips the escaped character, so that `\"` does not end the string and brackets
                // behind it are not counted by mistake.
                ++at;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // The depth is raised before it is compared, so `{"a":[1,{"b":"]"}]}` gives 3, its
            // quoted bracket being ignored.
            deepest = std::max(deepest, ++depth);
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

Base::Value ParseBounded(std::string_view text) {
    if (text.size() > ChatLimits::MaxFrameBytes) {
        throw Base::FormatException("The chat text of " + std::to_string(text.size()) + " bytes is longer than " +
                                    std::to_string(ChatLimits::MaxFrameBytes) + ".");
    }
    // Checked before parsing, so that the parser is not given a text beyond the limit. Exactly
    // MaxDepth levels still pass.
    if (NestingDepth(text) > ChatLimits::MaxDepth) {
        throw Base::FormatException("The chat text nests deeper than " + std::to_string(ChatLimits::MaxDepth) +
                                    " levels.");
    }
    return Base::Json::Parse(text);
}

std::string WriteJson(const Base::Value& value) {
    return Base::Json::Write(value);
}

const Base::Value& FieldReader::Null() {
    // One lasting null value, because FieldReader hands out a reference to it for each missing
    // key.
    static const Base::Value s_Null;
    return s_Null;
}

void WriteField(Base::Value& out, const std::string& value) {
    out = value;
}

void WriteField(Base::Value& out, const std::optional<std::string>& value) {
    out = value ? Base::Value(*value) : Base::Value();
}

// A member of text that comes as another kind makes the frame invalid: read as text, a number would pass for an id.
void ReadField(const Base::Value& in, std::string& value) {
    if (in.IsNull()) {
        value.clear();
    } else {
        value = in.AsText();
    }
}

void ReadField(const Base::Value& in, std::optional<std::string>& value) {
    if (in.IsNull()) {
        value.reset();
    } else {
        ReadField(in, value.emplace());
    }
}

void WriteField(Base::Value& out, bool value) {
    out = value;
}

void ReadField(const Base::Value& in, bool& value) {
    // Null is tested first and reads as false, without asking it for a boolean.
    value = !in.IsNull() && in.AsBool();
}

void WriteField(Base::Value& out, int32_t value) {
    out = int64_t{value};
}

void ReadField(const Base::Value& in, int32_t& value) {
    int64_t wide = 0;
    ReadField(in, wide);
    // The range is checked on the 64-bit value before narrowing, so 2147483648 throws instead of
    // turning negative. Enum fields pass through here too.
    if (wide < std::numeric_limits<int32_t>::min() || wide > std::numeric_limits<int32_t>::max()) {
        throw Base::OverflowException("The chat number " + std::to_string(wide) + " does not fit in 32 bits.");
    }
    value = static_cast<int32_t>(wide);
}

void WriteField(Base::Value& out, int64_t value) {
    out = value;
}

void ReadField(const Base::Value& in, int64_t& value) {
    value = in.IsNull() ? 0 : in.AsInt();
}

void WriteField(Base::Value& out, const std::optional<TextMap>& value) {
    if (!value) {
        // A missing map is written as null and an empty one as an object without members, and
        // ReadField keeps the two apart.
        out = nullptr;
        return;
    }
    Base::ValueMap map;
    for (const auto& [key, text] : *value) {
        map.Set(key, text);
    }
    out = std::move(map);
}

void ReadField(const Base::Value& in, std::optional<TextMap>& value) {
    if (in.IsNull()) {
        value.reset();
        return;
    }
    // Replaces any earlier map, so entries from a previous read do not remain.
    TextMap& map = value.emplace();
    for (const auto& [key, text] : in.AsMap()) {
        ReadField(text, map.Set(key, {}));
    }
}

} // namespace NYX::Chat
