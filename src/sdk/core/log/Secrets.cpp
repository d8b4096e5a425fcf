#include "sdk/core/log/Secrets.h"

#include "base/text/Strings.h"

#include <algorithm>
#include <array>
#include <optional>

namespace NYX {
namespace {

constexpr std::array<std::string_view, 17> SecretNameEndings{
    "token", "jwt", "password", "secret", "authcode", "emailcode", "verificationcode", "idcard", "privatekey", "s3sk",
    "appkey", "clientkey", "publickey", "uploadurl",
    // The Google sign-in wrapper's name for the server auth code.
    "authcodetourl",
    // A store's proof of a purchase, which the pay service redeems.
    "receipt", "signature"};
constexpr std::string_view BearerScheme = "Bearer ";
constexpr std::string_view BareValueEnds = " \t\r\n&,;\"'\\}])";

struct Span {
    size_t Begin;
    size_t End;
};

bool IsNameSeparator(char c) {
    return c == '_' || c == '-' || c == ' ';
}

/// `ending` is in lower case.
bool NameEndsWith(std::string_view name, std::string_view ending) {
    for (; !ending.empty(); name.remove_suffix(1)) {
        if (name.empty()) {
            return false;
        }
        if ((name.back() | 0x20) == ending.back()) {
            ending.remove_suffix(1);
        } else if (!IsNameSeparator(name.back())) {
            return false;
        }
    }
    return true;
}

/// `before` is all that precedes a ':' or a '='.
bool EndsInSecretName(std::string_view before) {
    while (!before.empty() && (before.back() == '"' || before.back() == '\\' || before.back() == ' ')) {
        before.remove_suffix(1);
    }
    return !before.empty() && Base::IsAsciiLetter(before.back()) &&
           std::ranges::any_of(SecretNameEndings, [&](std::string_view end) { return NameEndsWith(before, end); });
}

/// A quote of JSON text that is nested n strings deep has 2^n - 1 backslashes, its `escapes`; a backslash of the value
/// is then written as `escapes + 1` of them. A text that is cut off is secret to its end.
size_t FindClosingQuote(std::string_view text, size_t from, size_t escapes) {
    size_t run = 0;
    for (size_t i = from; i < text.size(); ++i) {
        if (text[i] == '"' && run % (2 * (escapes + 1)) == escapes) {
            return i - escapes;
        }
        run = text[i] == '\\' ? run + 1 : 0;
    }
    return text.size();
}

Span BareValueAt(std::string_view text, size_t begin) {
    return {begin, std::min(text.find_first_of(BareValueEnds, begin), text.size())};
}

/// Nothing for a null, and for an object or an array, whose members are judged by their own names.
std::optional<Span> ValueAfter(std::string_view text, size_t separator) {
    const size_t begin = text.find_first_not_of(' ', separator + 1);
    const size_t unescaped = text.find_first_not_of('\\', begin);
    if (unescaped == std::string_view::npos || text[begin] == '{' || text[begin] == '[') {
        return std::nullopt;
    }
    // In "a?token=" the quote closes the string that holds the address.
    const bool endsString = text[separator] == '=' && text.find_first_of(",}]", unescaped + 1) == unescaped + 1;
    if (text[unescaped] == '"' && !endsString) {
        return Span{unescaped + 1, FindClosingQuote(text, unescaped + 1, unescaped - begin)};
    }
    const Span value =
        BareValueAt(text, text.substr(begin).starts_with(BearerScheme) ? begin + BearerScheme.size() : begin);
    return text.substr(value.Begin, value.End - value.Begin) == "null" ? std::nullopt : std::optional(value);
}

std::optional<Span> SecretAt(std::string_view text, size_t index) {
    const char c = text[index];
    if ((c == ':' || c == '=') && EndsInSecretName(text.substr(0, index))) {
        return ValueAfter(text, index);
    }
    if (c == BearerScheme.front() && text.substr(index).starts_with(BearerScheme)) {
        return BareValueAt(text, index + BearerScheme.size());
    }
    return std::nullopt;
}

} // namespace

std::string MaskSecrets(std::string_view text) {
    std::string masked;
    size_t copied = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (const auto secret = SecretAt(text, i); secret && secret->End > secret->Begin) {
            masked.append(text, copied, secret->Begin - copied).append(SecretMask);
            copied = secret->End;
            i = copied - 1;
        }
    }
    masked.append(text, copied);
    return masked;
}

} // namespace NYX
