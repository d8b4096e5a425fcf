#pragma once

#include "config/localization/LocalizationMgr.h"

namespace KVN::Localization {

/// Turns a rich message, a small JSON object that the server builds without knowing the reader's language, into text.
/// docs/config.md lists the kinds. Main thread only.
///
///     {"typ": "lc", "txt": "LC_reward", "args": [{"typ": "int", "val": 1200}]}
class LocalizationMgr::LocalizationParse {
public:
    using ParseFunction = std::string (*)(const Base::Value& root);
    using TextParser = std::string (*)(std::string_view str);

    static constexpr int MaxPrecision = 99;
    /// In bytes. Nested messages that repeat their argument would otherwise grow without bound.
    static constexpr size_t MaxArgumentLength = 64 * 1024;
    /// In bytes. A key's text may come from the server, and its field widths could otherwise ask for megabytes each.
    static constexpr size_t MaxMessageLength = 256 * 1024;

    /// One function serves every language.
    [[nodiscard]] static TextParser InitParseLanguage(std::string_view /*language*/) noexcept { return &Parse; }
    /// Whatever is not a well-formed message comes back unchanged.
    [[nodiscard]] static std::string Parse(std::string_view str);

    /// One kind each. They throw for a malformed message.
    [[nodiscard]] static std::string ParseLC(const Base::Value& root);
    [[nodiscard]] static std::string ParsePlain(const Base::Value& root);
    [[nodiscard]] static std::string ParseVar(const Base::Value& root) { return ParsePlain(root); }
    [[nodiscard]] static std::string ParseInt(const Base::Value& root);
    [[nodiscard]] static std::string ParseFloat(const Base::Value& root);
    [[nodiscard]] static std::string ParsePercent(const Base::Value& root);
    [[nodiscard]] static std::string ParseIntUnit(const Base::Value& root);
    [[nodiscard]] static std::string ParseIntNoComma(const Base::Value& root);
    [[nodiscard]] static std::string ParseFloatNoComma(const Base::Value& root);

    /// "7,654,321", or in simplified Chinese "765 4321".
    [[nodiscard]] static std::string FormatIntegerByLangguage(std::string_view language, std::string_view num);
    /// These three throw for a precision outside 0 to MaxPrecision.
    [[nodiscard]] static std::string FormatFloatByLanguage(std::string_view language, float num, int precision);
    [[nodiscard]] static std::string FormatPercentByLanguage(std::string_view language, float num, int precision);
    [[nodiscard]] static std::string FormatIntUnitByLanguage(std::string_view language, int64_t num, int precision);
    /// Groups of `digit` digits from the right.
    [[nodiscard]] static std::string FormatInteger(std::string_view num, int digit, char split);
    /// The UTF-16 units in reverse order.
    [[nodiscard]] static std::string Reverse(std::string_view original);

    /// `func` answers the value and, second, "true" if it may be cached. Throws for a name that is taken.
    static void RegisterFunction(const std::string& globaldata, LuaFuncInvoke func);
    /// The name itself when it has no value.
    [[nodiscard]] static std::string GetGlobalValue(const std::string& function);
    /// Drops every function registered and every value cached.
    static void Forget();
};

} // namespace KVN::Localization
