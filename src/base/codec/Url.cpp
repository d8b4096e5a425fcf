/*
 * Takes absolute URLs apart with one regular expression and converts text to and from
 * percent-encoded form. TryParse matches the whole text, then applies what the pattern leaves
 * open: default ports, the port's range and the need for a host. The query functions split before
 * they unescape and escape before they join, so separators inside a name or value stay data.
 */
#include "base/codec/Url.h"

#include "base/Exception.h"
#include "base/Immortal.h"
#include "base/codec/Encoding.h"
#include "base/text/Parse.h"
#include "base/text/Regex.h"
#include "base/text/Strings.h"

#include <algorithm>
#include <cctype>

namespace Base {
namespace {

int DefaultPort(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") {
        return 80;
    }
    return scheme == "https" || scheme == "wss" ? 443 : -1;
}

// Backslashes and blanks are refused before the path: readers disagree on which host such a URL names.
const Regex& Grammar() {
    // After the scheme comes either "//" with an authority that must stop at '/', '?', '#' or the
    // end of the text, or a rest that does not start with "//". So "mailto:x" has just a path,
    // while a blank in the host matches neither way.
    static Immortal<Regex> s_Grammar(
        R"(^(?<scheme>[A-Za-z][A-Za-z0-9+.-]*):)"
        R"((?://(?:(?<user>[^/?#@\\\s]*)@)?(?:\[(?<ip>[0-9A-Fa-f:.]+)\]|(?<host>[^/?#@:\[\]\\\s]*)))"
        R"((?::(?<port>[0-9]*))?(?=[/?#]|\z)|(?!//)))"
        R"((?<path>[^?#]*)(?:\?(?<query>[^#]*))?(?:#(?<fragment>.*))?\z)");
    return *s_Grammar;
}

} // namespace

std::optional<Url> Url::TryParse(std::string_view text) {
    text = Trim(text);
    const std::optional<RegexMatch> match = Grammar().Match(text);
    if (!match || std::ranges::any_of(text, [](unsigned char c) { return c < ' '; })) {
        return std::nullopt;
    }
    const auto part = [&](std::string_view name) { return match->Group(name).Text; };
    // The pattern fills either ip or host, so joining them gives whichever was written.
    Url url{.Scheme = ToLower(part("scheme")),
            .UserInfo = part("user"),
            .Host = ToLower(part("ip") + part("host")),
            .Path = part("path"),
            .Query = part("query"),
            .Fragment = part("fragment")};
    url.Port = DefaultPort(url.Scheme);
    if (url.Port != -1 && url.Host.empty()) {
        return std::nullopt;
    }
    if (!part("port").empty()) {
        // Unqualified, the name would find Url::TryParse. An empty port, as in "host:", skips this
        // and keeps the default.
        const std::optional<uint16_t> port = Base::TryParse<uint16_t>(part("port"));
        if (!port) {
            return std::nullopt;
        }
        url.Port = *port;
    }
    if (url.Path.empty() && !url.Host.empty()) {
        url.Path = "/";
    }
    return url;
}

Url Url::Parse(std::string_view text) {
    if (std::optional<Url> url = TryParse(text)) {
        return std::move(*url);
    }
    throw FormatException("Invalid URI: The format of the URI could not be determined.");
}

std::string Url::Escape(std::string_view text, const Escaping& escaping) {
    const std::string_view digits = escaping.LowerCaseHex ? "0123456789abcdef" : "0123456789ABCDEF";
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        if (IsAsciiLetter(c) || IsAsciiDigit(c) || escaping.Kept.find(c) != std::string_view::npos) {
            result += c;
        } else if (c == ' ' && escaping.SpaceAsPlus) {
            result += '+';
        } else {
            // A char may be signed; without the cast, byte 0xC3 could give a negative index
            // instead of 12 and 3.
            const auto byte = static_cast<unsigned char>(c);
            result += '%';
            result += digits[byte >> 4];
            result += digits[byte & 0xF];
        }
    }
    return result;
}

std::string Url::Unescape(std::string_view text, const Unescaping& unescaping) {
    const auto isHex = [&](size_t i) { return i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])); };
    std::string result;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && isHex(i + 1) && isHex(i + 2)) {
            // Both digits are tested above, so FromHex cannot throw here. The result is not read
            // again: "%2541" becomes "%41".
            result += AsText(FromHex(text.substr(i + 1, 2)));
            i += 2;
        } else if (text[i] == '+' && unescaping.PlusAsSpace) {
            result += ' ';
        } else {
            result += text[i];
        }
    }
    return result;
}

QueryPairs Url::ParseQuery(std::string_view query) {
    query.remove_prefix(query.starts_with('?') ? 1 : 0);
    QueryPairs pairs;
    for (const std::string& pair : Split(query, '&', SplitOptions::RemoveEmpty)) {
        // The first '=' divides: "a=b=c" gives "a" and "b=c", and "flag" gets an empty value.
        const size_t equals = pair.find('=');
        pairs.emplace_back(Unescape(pair.substr(0, equals), {.PlusAsSpace = true}),
                           equals == std::string::npos ? "" : Unescape(pair.substr(equals + 1), {.PlusAsSpace = true}));
    }
    return pairs;
}

std::string Url::BuildQuery(const QueryPairs& pairs) {
    std::string query;
    for (const auto& [name, value] : pairs) {
        // Each pair adds at least its '=', so the query is empty only before the first one.
        query += (query.empty() ? "" : "&") + Escape(name) + "=" + Escape(value);
    }
    return query;
}

} // namespace Base
