#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Base {

using QueryPairs = std::vector<std::pair<std::string, std::string>>;

/// An absolute URL taken apart. Scheme and host are in lower case; the rest is as written, still escaped.
struct Url {
    /// Nothing for a relative or malformed one. Any scheme is accepted.
    [[nodiscard]] static std::optional<Url> TryParse(std::string_view text);
    /// Throws FormatException.
    [[nodiscard]] static Url Parse(std::string_view text);

    /// How Escape writes a text. Each service that reads our addresses and forms expects its own set of bytes left as
    /// they are, so the set is the caller's.
    struct Escaping {
        /// What stays as it is besides ASCII letters and digits; the default is RFC 3986's unreserved marks.
        std::string_view Kept = "-._~";
        /// Form encoding writes a space as '+'.
        bool SpaceAsPlus = false;
        bool LowerCaseHex = false;
    };

    /// Beside letters and digits, every printable ASCII character that can neither end a query's value nor start
    /// another: a value escaped keeping these reads the same to a server that takes its query as it stands.
    static constexpr std::string_view QueryValueKept = "!\"$'()*,-./:;<>@[\\]^_`{|}~";

    /// Writes every byte but ASCII letters, digits and the kept ones as %XX (by default RFC 3986's form).
    [[nodiscard]] static std::string Escape(std::string_view text, const Escaping& escaping);
    [[nodiscard]] static std::string Escape(std::string_view text) { return Escape(text, Escaping{}); }
    /// How Unescape reads a text.
    struct Unescaping {
        /// Form encoding writes a space as '+'; otherwise a '+' stays as it is.
        bool PlusAsSpace = false;
    };

    /// Leaves a malformed escape as it is.
    [[nodiscard]] static std::string Unescape(std::string_view text, const Unescaping& unescaping);
    [[nodiscard]] static std::string Unescape(std::string_view text) { return Unescape(text, Unescaping{}); }

    /// The unescaped pairs of "a=1&b=2", in order, with '+' read as a space. A leading '?' is skipped.
    [[nodiscard]] static QueryPairs ParseQuery(std::string_view query);
    [[nodiscard]] static std::string BuildQuery(const QueryPairs& pairs);

    [[nodiscard]] std::string PathAndQuery() const { return Query.empty() ? Path : Path + "?" + Query; }
    /// An http or https URL: one that names a server rather than a file of the device.
    [[nodiscard]] bool IsWeb() const noexcept { return Scheme == "http" || Scheme == "https"; }

    std::string Scheme;
    std::string UserInfo;
    /// An IPv6 address has no brackets.
    std::string Host;
    /// When none is written, that of http, https, ws or wss, and otherwise -1.
    int Port = -1;
    /// At least "/" when there is a host.
    std::string Path;
    /// Without the '?' and the '#'.
    std::string Query;
    std::string Fragment;
};

} // namespace Base
