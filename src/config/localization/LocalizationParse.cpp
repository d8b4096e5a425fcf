/*
 * Picks a message's formatter by its "typ" and builds the text for the current language.
 * ParseByKind finds the function in Kinds, and ParseLC calls it again for each argument, so
 * messages nest. The functions below Parse report bad input by throwing, and Parse alone catches,
 * so one bad argument brings the whole source back. Apart from the messages, a registry of named
 * functions with a cache of their answers serves GetGlobalValue.
 */
#include "config/localization/LocalizationParse.h"

#include "base/Immortal.h"
#include "base/Numeric.h"
#include "base/text/Utf.h"
#include "config/format/UnitTable.h"
#include "core/json/PlainJSON.h"
#include "core/log/D.h"

#include <fmt/format.h>

namespace KVN::Localization {
namespace {

using Messages = LocalizationMgr::LocalizationParse;

// Names are matched exactly, case included. A kind that is not listed makes ParseByKind throw.
constexpr std::pair<std::string_view, Messages::ParseFunction> Kinds[]{
    {"lc", &Messages::ParseLC},
    {"plain", &Messages::ParsePlain},
    {"int", &Messages::ParseInt},
    {"var", &Messages::ParseVar},
    {"float", &Messages::ParseFloat},
    {"percent", &Messages::ParsePercent},
    {"int_unit", &Messages::ParseIntUnit},
    {"int_no_comma", &Messages::ParseIntNoComma},
    {"float_no_comma", &Messages::ParseFloatNoComma}};

// The server's messages have always named their units differently from Common::FormatNumber.
constexpr UnitTable MessageUnits[]{{"en", 3, {"K", "M", "B", "T"}},
                                   {"cn", 4, {"万", "亿", "兆"}},
                                   {"jp", 4, {"万", "億", "兆"}},
                                   {"kr", 4, {"만", "억", "조"}},
                                   {"de", 3, {"Tsd.", "Mio.", "Md.", "Bio."}},
                                   {"ru", 3, {"тыс", "млн", "млрд", "трлн"}},
                                   {"fr sp po vi tr", 3, {"K", "M", "Md", "B"}}};

/// What "float_no_comma" values are multiplied by on the wire.
constexpr double FixedPointScale = 10000;

// A name in Cache is answered without calling its function again, until Forget.
struct Globals {
    Base::OrderedMap<std::string, LocalizationMgr::LuaFuncInvoke> Functions;
    Base::StringMap<std::string> Cache;
};

Globals& GetGlobals() {
    static Base::Immortal<Globals> s_Globals;
    return *s_Globals;
}

const Base::Value& Member(const Base::Value& root, std::string_view name) {
    return root.AsMap().At(name);
}

// An integer is taken as it is, because a double cannot hold every value above 2^53. Other numbers
// are rounded with halves going to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int64_t Integer(const Base::Value& root, std::string_view name) {
    const Base::Value& value = Member(root, name);
    return value.IsInt() ? value.AsInt() : Base::CheckedCast<int64_t>(Base::RoundHalfEven(value.AsDouble()));
}

// Single precision keeps about seven significant digits: 16777217 becomes 16777216.
float Real(const Base::Value& root) {
    return static_cast<float>(Member(root, "val").AsDouble());
}

int Precision(const Base::Value& root) {
    return Base::CheckedCast<int>(Integer(root, "precision"));
}

template <class Number>
std::string Fixed(Number number, int precision) {
    // Checked before the format is built, so that a precision from the message can ask for at most
    // MaxPrecision decimals.
    if (precision < 0 || precision > Messages::MaxPrecision || !std::isfinite(static_cast<double>(number))) {
        throw Base::FormatException("The number or its precision is out of range.");
    }
    return Base::ToText(number, fmt::format("F{}", precision));
}

/// Nothing for a message whose kind is blank.
std::optional<std::string> ParseByKind(const Base::Value& root) {
    const Base::Value& kind = Member(root, "typ");
    // A blank kind is no error: Parse turns it into an empty text, while an unknown kind throws
    // and so shows the source.
    if (!kind.IsText() || kind.AsText().empty()) {
        return std::nullopt;
    }
    for (const auto& [name, parse] : Kinds) {
        if (name == kind.AsText()) {
            return parse(root);
        }
    }
    throw Base::KeyNotFoundException("There is no such kind of message.");
}

/// In single precision, and a power of ten counts one short: 1000 has three digits.
int CountDigits(int64_t number) {
    auto rest = static_cast<float>(number);
    int digits = 0;
    // The body runs at least once, so 0 has one digit. 1500 goes through 150, 15, 1.5 and 0.15,
    // which makes four.
    do {
        rest /= 10;
        ++digits;
    } while (rest > 1);
    return digits;
}

} // namespace

std::string Messages::Parse(std::string_view str) {
    try {
        // An empty source is not given to the JSON reader. It, and JSON that is no object, such as
        // 12, comes back as it came.
        const Base::Value root = str.empty() ? Base::Value() : PlainJSON::Deserialize(str);
        return root.IsMap() ? ParseByKind(root).value_or("") : std::string(str);
    } catch (const std::exception&) {
        // Running out of memory included: a message that cannot be built is shown as it came.
        return std::string(str);
    }
}

std::string Messages::ParseLC(const Base::Value& root) {
    std::string text = Get(Member(root, "txt").AsText());
    const Base::Value* args = root.Find("args");
    // Without arguments the text skips FormatList, so braces in it stay as they are.
    if (!args) {
        return text;
    }
    Base::ValueList texts;
    for (const Base::Value& arg : args->AsList()) {
        std::optional<std::string> formatted = ParseByKind(arg);
        // One blank argument empties this whole message, not just its own place in the text.
        if (!formatted) {
            return {};
        }
        // Checked at each level of nesting, before the argument can be repeated in the text around
        // it.
        if (formatted->size() > MaxArgumentLength) {
            throw Base::FormatException("An argument is too long.");
        }
        texts.emplace_back(std::move(*formatted));
    }
    return Base::FormatList(text, texts, MaxMessageLength);
}

std::string Messages::ParsePlain(const Base::Value& root) {
    return Member(root, "txt").AsText();
}

std::string Messages::ParseInt(const Base::Value& root) {
    return FormatIntegerByLangguage(CurrentLanguage(), std::to_string(Integer(root, "val")));
}

std::string Messages::ParseFloat(const Base::Value& root) {
    return FormatFloatByLanguage(CurrentLanguage(), Real(root), Precision(root));
}

// The value is a fraction: 0.256 with precision 1 gives "25.6%". The whole part is not grouped.
std::string Messages::ParsePercent(const Base::Value& root) {
    return FormatPercentByLanguage(CurrentLanguage(), Real(root), Precision(root));
}

std::string Messages::ParseIntUnit(const Base::Value& root) {
    return FormatIntUnitByLanguage(CurrentLanguage(), Integer(root, "val"), Precision(root));
}

// Does not go through Integer, so nothing is rounded here, and a value sent as text is accepted
// too.
std::string Messages::ParseIntNoComma(const Base::Value& root) {
    const Base::Value& value = Member(root, "val");
    if (!value.IsNumber() && !value.IsText()) {
        throw Base::InvalidCastException("The value is no number.");
    }
    return Base::ToText(value);
}

// 12345 on the wire is 1.2345, which precision 2 shows as "1.23".
std::string Messages::ParseFloatNoComma(const Base::Value& root) {
    return Fixed(static_cast<double>(Integer(root, "val")) / FixedPointScale, Precision(root));
}

std::string Messages::FormatIntegerByLangguage(std::string_view language, std::string_view num) {
    return language == "cn" ? FormatInteger(num, 4, ' ') : FormatInteger(num, 3, ',');
}

std::string Messages::FormatFloatByLanguage(std::string_view language, float num, int precision) {
    const std::string text = Fixed(num, precision);
    // With precision 0 there is no point and find answers npos, which would make the second substr
    // throw. The size gives an empty fraction instead. Only the part before the point is grouped:
    // 1234.5 with precision 2 gives "1,234.50".
    const size_t point = std::min(text.find('.'), text.size());
    return FormatIntegerByLangguage(language, text.substr(0, point)) + text.substr(point);
}

std::string Messages::FormatPercentByLanguage(std::string_view /*language*/, float num, int precision) {
    return Fixed(num * 100, precision) + '%';
}

std::string Messages::FormatIntUnitByLanguage(std::string_view language, int64_t num, int precision) {
    const UnitTable* own = UnitTable::Find(MessageUnits, language);
    // A language without a table of its own uses the first one, "en". With a unit K of size 1000,
    // 1500 at precision 1 becomes "1.5 K".
    const auto unit = (own ? *own : MessageUnits[0]).UnitFor(CountDigits(num));
    if (!unit) {
        return Fixed(num, precision);
    }
    return fmt::format("{} {}", Fixed(static_cast<double>(num) / static_cast<double>(unit->Size), precision),
                       unit->Name);
}

std::string Messages::FormatInteger(std::string_view num, int digit, char split) {
    // With a step of 0 the loop below would insert separators without end.
    if (digit < 1) {
        throw Base::ArgumentOutOfRangeException("A group needs at least one digit.");
    }
    std::string text(num);
    // Keeps a separator from following the sign. "-123456" in threes gets one at position 4, then
    // stops at position 1, giving "-123,456". Going from right to left, an insertion does not
    // shift the positions still to come.
    const ptrdiff_t first = num.starts_with('-') ? 1 : 0;
    for (ptrdiff_t position = std::ssize(text) - digit; position > first; position -= digit) {
        text.insert(text.begin() + position, split);
    }
    return text;
}

std::string Messages::Reverse(std::string_view original) {
    std::u16string units = Base::ToUtf16(original);
    std::ranges::reverse(units);
    return Base::ToUtf8(units);
}

// A name is freed only by Forget, which empties the cache too, so a cached value cannot outlive
// its function.
void Messages::RegisterFunction(const std::string& globaldata, LuaFuncInvoke func) {
    GetGlobals().Functions.Add(globaldata, std::move(func));
}

void Messages::Forget() {
    GetGlobals() = Globals{};
}

std::string Messages::GetGlobalValue(const std::string& function) {
    Globals& globals = GetGlobals();
    if (const auto cached = globals.Cache.find(function); cached != globals.Cache.end()) {
        return cached->second;
    }
    const LuaFuncInvoke* registered = globals.Functions.Find(function);
    if (!registered || !*registered) {
        D::Error("[LocalizationParse] GetGlobalValue : not find lua function");
        return function;
    }
    // Runs a copy, because the function may itself register another or call Forget, which could
    // move or destroy the stored one during the call.
    const std::vector<std::string> answer = LuaFuncInvoke(*registered)();
    // Nothing is cached here, so the next call asks the function again.
    if (answer.empty() || answer[0].empty()) {
        return function;
    }
    if (answer.size() > 1 && answer[1] == "true") {
        globals.Cache.emplace(function, answer[0]);
    }
    return answer[0];
}

} // namespace KVN::Localization
