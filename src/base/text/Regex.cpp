#include "base/text/Regex.h"

#include "base/Exception.h"
#include "base/Immortal.h"
#include "base/text/Parse.h"
#include "base/text/Strings.h"
#include "base/text/Utf.h"

#include <algorithm>
#include <atomic>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <fmt/format.h>
#include <pcre2.h>

namespace Base {
namespace {

PCRE2_SPTR Units(std::string_view text) {
    return reinterpret_cast<PCRE2_SPTR>(text.empty() ? "" : text.data());
}

std::string ErrorText(int error) {
    PCRE2_UCHAR text[256] = {};
    pcre2_get_error_message(error, text, sizeof text);
    return reinterpret_cast<const char*>(text);
}

uint32_t CompileFlags(RegexOptions options) {
    const auto flagFor = [options](RegexOptions option, uint32_t flag) {
        return (options | option) == options ? flag : 0;
    };
    return PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF | PCRE2_ALT_BSUX |
           flagFor(RegexOptions::IgnoreCase, PCRE2_CASELESS) | flagFor(RegexOptions::Multiline, PCRE2_MULTILINE) |
           flagFor(RegexOptions::Singleline, PCRE2_DOTALL);
}

std::atomic<Regex::GivenUpReporter>& Reporter() {
    static std::atomic<Regex::GivenUpReporter> s_Reporter{nullptr};
    return s_Reporter;
}

/// The bounds of every search: shared, since a search only reads its match context.
pcre2_match_context* Bounds() {
    static const std::unique_ptr<pcre2_match_context, decltype(&pcre2_match_context_free)> s_Context = [] {
        pcre2_match_context* context = pcre2_match_context_create(nullptr);
        pcre2_set_match_limit(context, Regex::MaxSteps);
        pcre2_set_depth_limit(context, Regex::MaxDepth);
        // In KiB: the backtracking frames of one search.
        pcre2_set_heap_limit(context, 64 * 1024);
        return std::unique_ptr<pcre2_match_context, decltype(&pcre2_match_context_free)>(context,
                                                                                         pcre2_match_context_free);
    }();
    return s_Context.get();
}

} // namespace

void Regex::SetGivenUpReporter(GivenUpReporter reporter) noexcept {
    Reporter().store(reporter);
}

struct RegexMatch::Program {
    std::unique_ptr<pcre2_code, decltype(&pcre2_code_free)> Code;
};

const RegexGroup& RegexMatch::Group(size_t number) const {
    static Immortal<RegexGroup> s_Absent;
    return number < m_Groups.size() ? m_Groups[number] : *s_Absent;
}

const RegexGroup& RegexMatch::Group(std::string_view name) const {
    return Group(NumberOf(name));
}

size_t RegexMatch::NumberOf(std::string_view name) const {
    if (const std::optional<size_t> number = TryParse<size_t>(name)) {
        return *number;
    }
    const int number =
        m_Program ? pcre2_substring_number_from_name(m_Program->Code.get(), Units(std::string(name))) : -1;
    return number < 0 ? SIZE_MAX : static_cast<size_t>(number);
}

std::string RegexMatch::Expand(std::string_view replacement) const {
    std::string result;
    for (size_t dollar; (dollar = replacement.find('$')) != std::string_view::npos;) {
        result += replacement.substr(0, dollar);
        replacement.remove_prefix(dollar + 1);
        size_t size = std::min(replacement.find_first_not_of("0123456789"), replacement.size());
        std::string_view name = replacement.substr(0, size);
        if (replacement.starts_with('&')) {
            name = "0";
            size = 1;
        } else if (replacement.starts_with('{') && Contains(replacement, "}")) {
            size = replacement.find('}') + 1;
            name = replacement.substr(1, size - 2);
        }
        if (const size_t number = NumberOf(name); number < m_Groups.size()) {
            result += m_Groups[number].Text;
            replacement.remove_prefix(size);
        } else {
            result += '$';
            replacement.remove_prefix(replacement.starts_with('$') ? 1 : 0);
        }
    }
    result += replacement;
    return result;
}

Regex::Regex(std::string_view pattern, RegexOptions options) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code = pcre2_compile(Units(pattern), pattern.size(), CompileFlags(options), &error, &offset, nullptr);
    if (!code) {
        throw ArgumentException(
            fmt::format("Invalid pattern '{}' at offset {}: {}.", pattern, offset, ErrorText(error)));
    }
    m_Program = std::make_shared<RegexMatch::Program>(RegexMatch::Program{{code, pcre2_code_free}});
}

std::string Regex::Escape(std::string_view text) {
    std::string result;
    for (const char c : text) {
        if (Contains("\\*+?|{}[]()^$.#- \t\r\n", {&c, 1})) {
            result += '\\';
        }
        result += c;
    }
    return result;
}

std::optional<RegexMatch> Regex::Match(std::string_view text, size_t start) const {
    const pcre2_code* code = m_Program->Code.get();
    const std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> data(
        pcre2_match_data_create_from_pattern(code, nullptr), pcre2_match_data_free);
    const int result = pcre2_match(code, Units(text), text.size(), start, 0, data.get(), Bounds());
    if (result == PCRE2_ERROR_NOMATCH || result == PCRE2_ERROR_BADOFFSET) {
        return std::nullopt;
    }
    if (result == PCRE2_ERROR_MATCHLIMIT || result == PCRE2_ERROR_DEPTHLIMIT || result == PCRE2_ERROR_HEAPLIMIT) {
        if (const GivenUpReporter report = Reporter().load()) {
            report(fmt::format("A search of {} bytes was given up, and reads as no match: {}.", text.size(),
                               ErrorText(result)));
        }
        return std::nullopt;
    }
    if (result < 0) {
        throw TimeoutException("The search was given up: " + ErrorText(result) + ".");
    }
    RegexMatch match;
    match.m_Program = m_Program;
    match.m_Groups.resize(pcre2_get_ovector_count(data.get()));
    const PCRE2_SIZE* bounds = pcre2_get_ovector_pointer(data.get());
    for (int group = 0; group < result; ++group, bounds += 2) {
        if (bounds[0] != PCRE2_UNSET) {
            match.m_Groups[group] = {true, bounds[0], std::string(text.substr(bounds[0], bounds[1] - bounds[0]))};
        }
    }
    return match;
}

std::vector<RegexMatch> Regex::Matches(std::string_view text) const {
    std::vector<RegexMatch> matches;
    size_t position = 0;
    while (std::optional<RegexMatch> match = Match(text, position)) {
        position = match->End();
        if (matches.emplace_back(std::move(*match)).Text().empty()) {
            if (position == text.size()) {
                break;
            }
            NextCodePoint(text, position);
        }
    }
    return matches;
}

std::string Regex::Replace(std::string_view text, std::string_view replacement) const {
    return Replace(text, [replacement](const RegexMatch& match) { return match.Expand(replacement); });
}

std::string Regex::Replace(std::string_view text, const std::function<std::string(const RegexMatch&)>& replace) const {
    std::string result;
    size_t position = 0;
    for (const RegexMatch& match : Matches(text)) {
        result.append(text.substr(position, match.Index() - position)).append(replace(match));
        position = match.End();
    }
    result += text.substr(position);
    return result;
}

std::vector<std::string> Regex::Split(std::string_view text) const {
    std::vector<std::string> pieces;
    size_t position = 0;
    for (const RegexMatch& match : Matches(text)) {
        pieces.emplace_back(text.substr(position, match.Index() - position));
        for (size_t number = 1; number < match.GroupCount(); ++number) {
            if (match.Group(number).Success) {
                pieces.push_back(match.Group(number).Text);
            }
        }
        position = match.End();
    }
    pieces.emplace_back(text.substr(position));
    return pieces;
}

} // namespace Base
