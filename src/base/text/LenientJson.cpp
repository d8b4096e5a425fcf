#include "base/text/LenientJson.h"

#include "base/text/Format.h"
#include "base/text/Parse.h"
#include "base/text/Strings.h"
#include "base/text/Utf.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <optional>
#include <utility>

namespace Base::LenientJson {
namespace {

// A backslash and a letter of the first stand for the character at the same place in the second.
constexpr std::string_view EscapeLetters = "\"\\bfnrt";
constexpr std::string_view EscapedCharacters = "\"\\\b\f\n\r\t";
constexpr size_t HexEscapeDigits = 4;
constexpr size_t NotFound = std::string_view::npos;

enum class CharClass : uint8_t { Word, Space, Punctuation, NonAscii };

constexpr auto CharClasses = [] {
    std::array<CharClass, 256> classes{};
    std::fill(classes.begin() + 0x80, classes.end(), CharClass::NonAscii);
    for (const unsigned char c : std::string_view(" \t\n\v\f\r")) {
        classes[c] = CharClass::Space;
    }
    for (const unsigned char c : std::string_view("{}[],:\"")) {
        classes[c] = CharClass::Punctuation;
    }
    return classes;
}();

template <class T, class... Options>
std::optional<T> ParseWhole(std::string_view word, Options... options) {
    T number{};
    const char* const end = word.data() + word.size();
    const auto [stop, error] = std::from_chars(word.data(), end, number, options...);
    return error == std::errc() && stop == end ? std::optional(number) : std::nullopt;
}

/// Whether the word is a number as standard JSON writes one: no sign but a leading minus, no leading zero (as in "01"),
/// digits on both sides of a point.
bool IsStandardNumber(std::string_view word) {
    size_t at = 0;
    const auto digits = [&] {
        const size_t start = at;
        while (at < word.size() && IsAsciiDigit(word[at])) {
            ++at;
        }
        return at - start;
    };
    const auto skip = [&](std::string_view any) {
        const bool found = at < word.size() && any.find(word[at]) != NotFound;
        at += found ? 1 : 0;
        return found;
    };
    skip("-");
    const bool zero = at < word.size() && word[at] == '0';
    const size_t whole = digits();
    if (whole == 0 || (zero && whole > 1) || (skip(".") && digits() == 0)) {
        return false;
    }
    if (skip("eE")) {
        skip("+-");
        if (digits() == 0) {
            return false;
        }
    }
    return at == word.size();
}

/// Whether a number in the standard form that no double holds is too small for one rather than too large: the power of
/// ten of its first digit that is not zero is below 0. Such a number is as near to zero as a double can say.
bool IsBelowEveryDouble(std::string_view word) {
    const size_t start = word.starts_with('-') ? 1 : 0;
    const size_t exponentAt = std::min(word.find_first_of("eE"), word.size());
    const std::string_view mantissa = word.substr(start, exponentAt - start);
    const size_t point = std::min(mantissa.find('.'), mantissa.size());
    int64_t power = 0; // One more than the power of ten of the first digit that is not zero.
    if (mantissa.substr(0, point) != "0") {
        power = static_cast<int64_t>(point);
    } else {
        const size_t zeros = mantissa.find_first_not_of('0', point + 1);
        if (zeros == NotFound) {
            return false;
        }
        power = -static_cast<int64_t>(zeros - point - 1);
    }
    // The exponent may have any number of digits; past a few thousand its sign alone decides.
    constexpr int64_t Saturated = 100'000;
    std::string_view exponent = word.substr(std::min(exponentAt + 1, word.size()));
    const bool negative = exponent.starts_with('-');
    exponent.remove_prefix(exponent.starts_with('-') || exponent.starts_with('+') ? 1 : 0);
    int64_t size = 0;
    for (const char digit : exponent) {
        size = std::min(size * 10 + (digit - '0'), Saturated);
    }
    return power - 1 + (negative ? -size : size) < 0;
}

Value ParseNumber(std::string_view word, BadNumber badNumber) {
    // A reply's number may decide what is kept or dropped: one that standard JSON would not take is not a number there.
    if (badNumber == BadNumber::NotANumber && !IsStandardNumber(word)) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (const auto integer = ParseWhole<int64_t>(word)) {
        return *integer;
    }
    // The test for finiteness keeps out words such as "-inf".
    if (const auto real = ParseWhole<double>(word); real && std::isfinite(*real)) {
        return *real;
    }
    if (badNumber == BadNumber::NotANumber) {
        // 1e-400 is a number every reader takes, as 0; 1e400 is none.
        if (IsBelowEveryDouble(word)) {
            return word.starts_with('-') ? -0.0 : 0.0;
        }
        return std::numeric_limits<double>::quiet_NaN();
    }
    return Contains(word, ".") ? Value(0.0) : Value(0);
}

class Reader {
public:
    Reader(std::string_view text, BadNumber badNumber) noexcept : m_Text(text), m_BadNumber(badNumber) {}

    Value ReadValue() { return ReadByToken(NextToken(), 0); }

private:
    enum class Token {
        None,
        CurlyOpen,
        CurlyClose,
        SquareOpen,
        SquareClose,
        Colon,
        Comma,
        String,
        Number,
        True,
        False,
        Null
    };

    /// Guesses a container's size from that of the last one at its depth: documents mostly repeat one shape.
    class SizeHints {
    public:
        [[nodiscard]] size_t At(int depth) const noexcept { return m_Sizes[depth % m_Sizes.size()]; }
        void Note(int depth, size_t size) noexcept { m_Sizes[depth % m_Sizes.size()] = std::min(size, Largest); }

    private:
        static constexpr size_t Largest = 32;

        std::array<size_t, 8> m_Sizes{};
    };

    [[noreturn]] static void ThrowCutOff() { throw FormatException("The JSON text ends too early."); }

    [[nodiscard]] bool AtEnd() const noexcept { return m_Position >= m_Text.size(); }
    [[nodiscard]] CharClass ClassHere() const noexcept { return CharClasses[static_cast<uint8_t>(m_Text[m_Position])]; }

    /// Moves past the non-ASCII character here if it is white space, or if it is not, as asked.
    bool SkipWideIf(bool whiteSpace) noexcept {
        size_t next = m_Position;
        if (IsWhiteSpace(NextCodePoint(m_Text, next)) != whiteSpace) {
            return false;
        }
        m_Position = next;
        return true;
    }

    void SkipRunOf(CharClass wanted) noexcept {
        while (!AtEnd()) {
            if (const CharClass here = ClassHere(); here == wanted) {
                ++m_Position;
            } else if (here != CharClass::NonAscii || !SkipWideIf(wanted == CharClass::Space)) {
                return;
            }
        }
    }

    std::string_view NextWord() noexcept {
        const size_t start = m_Position;
        SkipRunOf(CharClass::Word);
        return {m_Text.data() + start, m_Position - start};
    }

    Token Consume(Token token) noexcept {
        ++m_Position;
        return token;
    }

    /// Consumes closing brackets, commas and bare words; every other token is left to whoever reads it.
    Token NextToken() {
        if (AtEnd()) {
            ThrowCutOff();
        }
        SkipRunOf(CharClass::Space);
        if (AtEnd()) {
            return Token::None;
        }
        switch (const char c = m_Text[m_Position]) {
        case '{':
            return Token::CurlyOpen;
        case '[':
            return Token::SquareOpen;
        case '"':
            return Token::String;
        case ':':
            return Token::Colon;
        case '}':
            return Consume(Token::CurlyClose);
        case ']':
            return Consume(Token::SquareClose);
        case ',':
            return Consume(Token::Comma);
        default:
            return c == '-' || IsAsciiDigit(c) ? Token::Number : TokenOf(NextWord());
        }
    }

    static Token TokenOf(std::string_view word) noexcept {
        if (word == "true") {
            return Token::True;
        }
        if (word == "false") {
            return Token::False;
        }
        return word == "null" ? Token::Null : Token::None;
    }

    Value ReadByToken(Token token, int depth) {
        switch (token) {
        case Token::CurlyOpen:
            return ReadObject(Enter(depth));
        case Token::SquareOpen:
            return ReadArray(Enter(depth));
        case Token::String:
            return ReadString();
        case Token::Number:
            return ParseNumber(NextWord(), m_BadNumber);
        case Token::True:
        case Token::False:
            return token == Token::True;
        default:
            return {};
        }
    }

    int Enter(int depth) {
        if (depth == MaxDepth) {
            throw FormatException("The JSON text is nested too deeply.");
        }
        ++m_Position;
        return depth + 1;
    }

    Value ReadObject(int depth) {
        ValueMap map;
        for (Token token; (token = NextToken()) != Token::CurlyClose;) {
            if (token == Token::None) {
                return {};
            }
            if (token == Token::Comma) {
                continue;
            }
            std::string key = ReadString();
            if (NextToken() != Token::Colon) {
                return {};
            }
            ++m_Position;
            map.Reserve(m_MapSizes.At(depth));
            map.Set(std::move(key), ReadByToken(NextToken(), depth));
        }
        m_MapSizes.Note(depth, map.size());
        return map;
    }

    Value ReadArray(int depth) {
        ValueList list;
        for (Token token; (token = NextToken()) != Token::SquareClose;) {
            if (token == Token::None || token == Token::Colon) {
                return {};
            }
            if (token != Token::Comma) {
                list.reserve(m_ListSizes.At(depth));
                list.push_back(ReadByToken(token, depth));
            }
        }
        m_ListSizes.Note(depth, list.size());
        return list;
    }

    /// Takes the character here for the opening quote, whatever it is. Bytes that are not UTF-8 read as U+FFFD, as
    /// writing would give them back: kept raw, two names that differ only in them would be written as one.
    std::string ReadString() {
        if (AtEnd()) {
            ThrowCutOff();
        }
        SkipCharacter();
        std::string text(NextPlainRun());
        while (!AtEnd() && m_Text[m_Position++] == '\\' && !AtEnd()) {
            ReadEscape(text);
            text += NextPlainRun();
        }
        if (!IsValidUtf8(text)) {
            text = ToUtf8(ToUtf16(text));
        }
        return text;
    }

    void SkipCharacter() noexcept {
        if (ClassHere() == CharClass::NonAscii) {
            NextCodePoint(m_Text, m_Position);
        } else {
            ++m_Position;
        }
    }

    std::string_view NextPlainRun() noexcept {
        const size_t start = m_Position;
        size_t end = start;
        while (end < m_Text.size() && m_Text[end] != '"' && m_Text[end] != '\\') {
            ++end;
        }
        m_Position = end;
        return {m_Text.data() + start, end - start};
    }

    void ReadEscape(std::string& text) {
        const char letter = m_Text[m_Position];
        SkipCharacter();
        if (letter == 'u') {
            AppendUtf8(text, ReadEscapedCodePoint());
        } else if (letter == '/') {
            text += letter;
        } else if (const size_t index = EscapeLetters.find(letter); index != NotFound) {
            text += EscapedCharacters[index];
        }
    }

    [[nodiscard]] std::optional<uint16_t> UnitAt(size_t position) const {
        const std::string_view digits = m_Text.substr(position, HexEscapeDigits);
        return digits.size() == HexEscapeDigits ? ParseWhole<uint16_t>(digits, 16) : std::nullopt;
    }

    char32_t ReadEscapedCodePoint() {
        const std::optional<uint16_t> first = UnitAt(m_Position);
        if (!first) {
            throw FormatException("A \\u escape needs four hexadecimal digits.");
        }
        m_Position += HexEscapeDigits;
        if (!IsHighSurrogate(*first) || !m_Text.substr(m_Position).starts_with("\\u")) {
            return *first;
        }
        const std::optional<uint16_t> second = UnitAt(m_Position + 2);
        if (!second || !IsLowSurrogate(*second)) {
            return *first;
        }
        m_Position += 2 + HexEscapeDigits;
        const std::array<char16_t, 2> pair{*first, *second};
        size_t position = 0;
        return NextCodePoint(std::u16string_view(pair.data(), pair.size()), position);
    }

    std::string_view m_Text;
    BadNumber m_BadNumber;
    size_t m_Position = 0;
    SizeHints m_MapSizes;
    SizeHints m_ListSizes;
};

void WriteString(std::string& json, std::string_view text) {
    json += '"';
    for (const char16_t unit : ToUtf16(text)) {
        const size_t escape = unit <= '\\' ? EscapedCharacters.find(static_cast<char>(unit)) : NotFound;
        if (escape != NotFound) {
            json += {'\\', EscapeLetters[escape]};
        } else if (unit >= ' ' && unit <= '~') {
            json += static_cast<char>(unit);
        } else {
            fmt::format_to(std::back_inserter(json), "\\u{:04x}", static_cast<unsigned>(unit));
        }
    }
    json += '"';
}

void WriteValue(std::string& json, const Value& value, BadNumber badNumber);

template <class Range>
void WriteSequence(std::string& json, char open, const Range& entries, char close, BadNumber badNumber) {
    json += open;
    std::string_view separator;
    for (const auto& entry : entries) {
        json += std::exchange(separator, ",");
        if constexpr (std::same_as<Range, ValueMap>) {
            WriteString(json, entry.first);
            json += ':';
            WriteValue(json, entry.second, badNumber);
        } else {
            WriteValue(json, entry, badNumber);
        }
    }
    json += close;
}

void WriteValue(std::string& json, const Value& value, BadNumber badNumber) {
    switch (value.GetKind()) {
    case Value::Kind::Null:
        json += "null";
        break;
    case Value::Kind::Bool:
        json += value.AsBool() ? "true" : "false";
        break;
    case Value::Kind::Int:
        json += ToText(value);
        break;
    case Value::Kind::Double:
        // JSON has no word for a number that is not finite. For a reply's reader, one beyond any double reads back
        // as the number it could not parse; "null" would read as the lack of a value, and "NaN" as null too.
        if (const double number = value.AsDouble(); std::isfinite(number) || badNumber == BadNumber::Zero) {
            json += ToText(value);
        } else {
            json += std::signbit(number) ? "-1e999" : "1e999";
        }
        break;
    case Value::Kind::Text:
    case Value::Kind::Object:
        WriteString(json, ToText(value));
        break;
    case Value::Kind::Bytes:
        WriteSequence(json, '[', value.AsBytes(), ']', badNumber);
        break;
    case Value::Kind::List:
        WriteSequence(json, '[', value.AsList(), ']', badNumber);
        break;
    case Value::Kind::Map:
        WriteSequence(json, '{', value.AsMap(), '}', badNumber);
        break;
    }
}

} // namespace

Value Read(std::string_view json, BadNumber badNumber) {
    // A text saved by an editor may begin with the UTF-8 byte-order mark, which the strict reader skips too. A mark
    // alone is still read as the text it was, not as the empty one.
    constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
    if (json.size() > ByteOrderMark.size() && json.starts_with(ByteOrderMark)) {
        json.remove_prefix(ByteOrderMark.size());
    }
    return Reader(json, badNumber).ReadValue();
}

std::string Write(const Value& value, BadNumber badNumber) {
    std::string json;
    WriteValue(json, value, badNumber);
    return json;
}

Value FromFloat(float number) {
    return TryParse<double>(ToText(number)).value_or(number);
}

} // namespace Base::LenientJson
