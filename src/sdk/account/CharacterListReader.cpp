// A character list is the largest reply a login reads, and it is read on the main thread. Its elements are flat
// objects of texts, integers and booleans, which are read here straight into their records, without a value tree. An
// element with anything else in it (an escape, a fraction, null, a nested value, malformed UTF-8) is read the general
// way, so both ways agree on every reply.
#include "base/codec/Json.h"
#include "base/text/LenientJson.h"
#include "base/text/Strings.h"
#include "base/text/Utf.h"
#include "sdk/core/json/JsonCursor.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/records/AccountRecords.h"

#include <array>
#include <charconv>
#include <limits>

namespace NYX {
namespace {

constexpr std::array<std::string_view, 13> Members{
    "character_id", "forbidden", "icon",      "icon_frame", "last_login", "level",      "meta_info",
    "nickname",     "power",     "server_id", "title",      "vip_level",  "login_count"};
constexpr size_t LoginCount = 12;

struct Cursor : JsonCursor {
    [[nodiscard]] char Peek() {
        SkipSpace();
        return At < Text.size() ? Text[At] : '\0';
    }
    /// A string without escapes, after its opening quote; nothing when it has one or is cut off.
    std::optional<std::string_view> PlainString() {
        const size_t start = At;
        while (At < Text.size() && Text[At] != '"') {
            if (Text[At] == '\\' || static_cast<unsigned char>(Text[At]) < 0x20) {
                return std::nullopt;
            }
            ++At;
        }
        if (At == Text.size()) {
            return std::nullopt;
        }
        return Text.substr(start, At++ - start);
    }
    /// Past one value of any kind; false when the text ends first.
    bool SkipValue() {
        SkipSpace();
        int depth = 0;
        while (At < Text.size()) {
            const char c = Text[At++];
            if (c == '"') {
                while (At < Text.size() && Text[At] != '"') {
                    At += Text[At] == '\\' ? 2 : 1;
                }
                if (At++ >= Text.size()) {
                    return false;
                }
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (--depth < 0) {
                    --At;
                    return true;
                }
            } else if (c == ',' && depth == 0) {
                --At;
                return true;
            }
            if (depth == 0 && (c == '"' || c == '}' || c == ']')) {
                return true;
            }
        }
        return depth == 0;
    }
};

enum class Outcome { Kept, Dropped, Unusual };

/// One element read the quick way, from its opening brace.
Outcome ReadElement(Cursor& cursor, CharacterStruct& character) {
    // Views into the text, or into the two texts of a boolean; copied once the element has been read whole.
    static const std::string True = Base::ToText(Base::Value(true)), False = Base::ToText(Base::Value(false));
    std::array<std::optional<std::string_view>, Members.size()> values;
    int64_t loginCount = 0;
    if (!cursor.Take('{')) {
        return Outcome::Unusual;
    }
    if (!cursor.Take('}')) {
        do {
            if (!cursor.Take('"')) {
                return Outcome::Unusual;
            }
            const auto key = cursor.PlainString();
            if (!key || !cursor.Take(':')) {
                return Outcome::Unusual;
            }
            const auto member = std::ranges::find(Members, *key);
            const size_t index =
                member == Members.end() ? Members.size() : static_cast<size_t>(member - Members.begin());
            std::string_view value;
            const char first = cursor.Peek();
            if (first == '"') {
                ++cursor.At;
                const auto text = cursor.PlainString();
                // The general reader mends malformed UTF-8, so such a text is left to it.
                if (!text || index == LoginCount || !Base::IsValidUtf8(*text)) {
                    return Outcome::Unusual;
                }
                value = *text;
            } else if (first == '-' || (first >= '0' && first <= '9')) {
                int64_t number = 0;
                const char* begin = cursor.Text.data() + cursor.At;
                const auto [end, error] = std::from_chars(begin, cursor.Text.data() + cursor.Text.size(), number);
                const char next = end < cursor.Text.data() + cursor.Text.size() ? *end : '\0';
                if (error != std::errc() || next == '.' || next == 'e' || next == 'E' ||
                    (begin[0] == '0' && end - begin > 1) || (begin[0] == '-' && begin[1] == '0')) {
                    return Outcome::Unusual;
                }
                cursor.At += static_cast<size_t>(end - begin);
                if (index == LoginCount) {
                    if (number < std::numeric_limits<int32_t>::min() || number > std::numeric_limits<int32_t>::max()) {
                        return Outcome::Unusual;
                    }
                    loginCount = number;
                }
                // Without leading zeros or "-0", the digits are the number's own decimal text.
                value = std::string_view(begin, static_cast<size_t>(end - begin));
            } else if (cursor.Text.substr(cursor.At).starts_with("true") ||
                       cursor.Text.substr(cursor.At).starts_with("false")) {
                const bool truth = cursor.Text[cursor.At] == 't';
                if (index == LoginCount) {
                    return Outcome::Unusual;
                }
                cursor.At += truth ? 4 : 5;
                value = truth ? True : False;
            } else {
                return Outcome::Unusual;
            }
            if (index < Members.size()) {
                values[index] = value;
            }
        } while (cursor.Take(','));
        if (!cursor.Take('}')) {
            return Outcome::Unusual;
        }
    }
    for (size_t i = 0; i < Members.size(); ++i) {
        if (!values[i]) {
            NYX_LOG("Exception save character info: The member '{0}' is missing or null.", Members[i]);
            return Outcome::Dropped;
        }
    }
    character.CharacterId = std::string(*values[0]);
    character.Forbidden = *values[1] == "Success" || Base::EqualsIgnoreCase(*values[1], "true");
    character.Icon = std::string(*values[2]);
    character.IconFrame = std::string(*values[3]);
    character.LastLogin = std::string(*values[4]);
    character.Level = std::string(*values[5]);
    character.MetaInfo = std::string(*values[6]);
    character.NickName = std::string(*values[7]);
    character.Power = std::string(*values[8]);
    character.ServerId = std::string(*values[9]);
    character.Title = std::string(*values[10]);
    character.VipLevel = std::string(*values[11]);
    character.LoginCount = static_cast<int32_t>(loginCount);
    return Outcome::Kept;
}

/// The value from the cursor, read the general way and skipped; nothing when the text is no strict JSON there. The
/// general reader forgives malformed text, and would read it otherwise in the whole reply than on its own.
std::optional<Base::Value> ReadValueSlowly(Cursor& cursor) {
    cursor.SkipSpace();
    const size_t start = cursor.At;
    if (!cursor.SkipValue()) {
        return std::nullopt;
    }
    const std::string_view text = cursor.Text.substr(start, cursor.At - start);
    if (!Base::Json::TryParse(text)) {
        return std::nullopt;
    }
    Base::Value value = PlainJSON::Deserialize(text);
    if (value.IsNull() && Base::Trim(text) != "null") {
        return std::nullopt;
    }
    return value;
}

/// The element from `start` read the general way; false when the text is no JSON there.
bool ReadElementSlowly(Cursor& cursor, size_t start, std::vector<CharacterStruct>& kept) {
    cursor.At = start;
    const std::optional<Base::Value> element = ReadValueSlowly(cursor);
    if (!element) {
        return false;
    }
    CharacterStruct character;
    if (character.SaveData(*element)) {
        kept.push_back(std::move(character));
    }
    return true;
}

} // namespace

std::optional<std::vector<CharacterStruct>> CharacterStruct::ReadList(std::string_view text) {
    Cursor cursor{text};
    if (!cursor.Take('{')) {
        return std::nullopt;
    }
    std::optional<std::vector<CharacterStruct>> kept;
    if (cursor.Take('}')) {
        return std::nullopt;
    }
    do {
        if (!cursor.Take('"')) {
            return std::nullopt;
        }
        const auto key = cursor.PlainString();
        if (!key || !cursor.Take(':')) {
            return std::nullopt;
        }
        if (*key != "characters") {
            // Read, not only skipped: a reply that is malformed anywhere is left to the general way.
            if (!ReadValueSlowly(cursor)) {
                return std::nullopt;
            }
            continue;
        }
        if (!cursor.Take('[')) {
            return std::nullopt;
        }
        kept.emplace();
        if (cursor.Take(']')) {
            continue;
        }
        do {
            cursor.SkipSpace();
            const size_t start = cursor.At;
            CharacterStruct character;
            const Outcome outcome = ReadElement(cursor, character);
            if (outcome == Outcome::Kept) {
                kept->push_back(std::move(character));
            } else if (outcome == Outcome::Unusual && !ReadElementSlowly(cursor, start, *kept)) {
                return std::nullopt;
            }
        } while (cursor.Take(','));
        if (!cursor.Take(']')) {
            return std::nullopt;
        }
    } while (cursor.Take(','));
    if (!cursor.Take('}')) {
        return std::nullopt;
    }
    cursor.SkipSpace();
    return cursor.At == text.size() ? std::move(kept) : std::nullopt;
}

} // namespace NYX
