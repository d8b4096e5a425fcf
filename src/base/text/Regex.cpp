#include "base/text/Regex.h"

#include "base/Exception.h"
#include "base/Immortal.h"
#include "base/text/Parse.h"
#include "base/text/Strings.h"
#include "base/text/Utf.h"

#include <algorithm>
#include <atomic>
#include <mutex>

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

/// The bounds of every search: shared, since a search only reads its match context. Never freed: a worker thread may
/// still search while the process exits.
pcre2_match_context* Bounds() {
    static pcre2_match_context* const s_Context = [] {
        pcre2_match_context* context = pcre2_match_context_create(nullptr);
        pcre2_set_match_limit(context, Regex::MaxSteps);
        pcre2_set_depth_limit(context, Regex::MaxDepth);
        // In KiB: the backtracking frames of one search.
        pcre2_set_heap_limit(context, 64 * 1024);
        return context;
    }();
    return s_Context;
}

} // namespace

void Regex::SetGivenUpReporter(GivenUpReporter reporter) noexcept {
    Reporter().store(reporter);
}

using CodePtr = std::unique_ptr<pcre2_code, decltype(&pcre2_code_free)>;

/// The expression, compiled for a text that holds malformed bytes, and on first need in two more ways.
struct RegexMatch::Program {
    Program(CodePtr code, std::string_view pattern, uint32_t flags)
        : Code(std::move(code)), Pattern(pattern), Flags(flags) {}

    const CodePtr Code;
    const std::string Pattern;
    const uint32_t Flags;

    /// For text that is valid UTF-8, which PCRE2 then checks once per search rather than at every match of it: with
    /// malformed bytes allowed it scans the rest of the text at each call, which makes Matches quadratic.
    [[nodiscard]] const pcre2_code* ValidTextCode() const {
        return Compiled(m_ValidOnce, m_ValidText, Flags & ~PCRE2_MATCH_INVALID_UTF);
    }
    /// With a callout before each of its items, which counts every step of a search over all its starting points.
    /// Slower, it is used only for a search that the plain one could not finish.
    [[nodiscard]] const pcre2_code* CountingCode() const {
        return Compiled(m_CountingOnce, m_Counting, Flags | PCRE2_AUTO_CALLOUT);
    }

private:
    const pcre2_code* Compiled(std::once_flag& once, CodePtr& code, uint32_t flags) const {
        std::call_once(once, [&] {
            int error = 0;
            PCRE2_SIZE offset = 0;
            code.reset(pcre2_compile(Units(Pattern), Pattern.size(), flags, &error, &offset, nullptr));
        });
        return code.get();
    }

    mutable std::once_flag m_ValidOnce, m_CountingOnce;
    mutable CodePtr m_ValidText{nullptr, pcre2_code_free}, m_Counting{nullptr, pcre2_code_free};
};

namespace {

/// What a search has learnt of its text.
enum class TextKind { Unchecked, Valid, Malformed };

using MatchData = std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)>;
using MatchContext = std::unique_ptr<pcre2_match_context, decltype(&pcre2_match_context_free)>;

} // namespace

/// What is left of one search's steps over all its starting points, and what is known of its text. The match data and
/// its frames are kept from one match of the search to the next, which would otherwise allocate them each time.
struct Regex::Budget {
    uint64_t Left = MaxSearchSteps;
    TextKind Kind = TextKind::Unchecked;
    MatchData Data{nullptr, pcre2_match_data_free};
    MatchContext Limits{nullptr, pcre2_match_context_free};
};

namespace {

int CountStep(pcre2_callout_block*, void* stepsLeft) {
    uint64_t& left = *static_cast<uint64_t*>(stepsLeft);
    if (left == 0) {
        return PCRE2_ERROR_MATCHLIMIT;
    }
    --left;
    return 0;
}

} // namespace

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
    m_Program = std::make_shared<RegexMatch::Program>(CodePtr(code, pcre2_code_free), pattern, CompileFlags(options));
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
    Budget budget;
    return Match(text, start, budget);
}

namespace {

bool IsGivenUp(int result) {
    return result == PCRE2_ERROR_MATCHLIMIT || result == PCRE2_ERROR_DEPTHLIMIT || result == PCRE2_ERROR_HEAPLIMIT;
}

/// The text, or the start within it, is no valid UTF-8: the search is one for malformed bytes.
bool IsMalformedText(int result) {
    return (result <= PCRE2_ERROR_UTF8_ERR1 && result >= PCRE2_ERROR_UTF8_ERR21) || result == PCRE2_ERROR_BADUTFOFFSET;
}

/// Runs the plain search of valid text when it may be, learning on the first call of a search whether the text is.
int PlainMatch(const pcre2_code* valid, const pcre2_code* anyText, std::string_view text, size_t start,
               pcre2_match_data* data, pcre2_match_context* limits, uint64_t& left, TextKind& kind, size_t points) {
    if (kind != TextKind::Malformed && valid) {
        const uint32_t checked = kind == TextKind::Valid ? PCRE2_NO_UTF_CHECK : 0;
        const int result = pcre2_match(valid, Units(text), text.size(), start, checked, data, limits);
        if (!IsMalformedText(result)) {
            kind = TextKind::Valid;
            return result;
        }
        kind = TextKind::Malformed;
    }
    // Each such call reads the rest of the text for malformed bytes first, which the budget is charged for.
    left -= std::min<uint64_t>(left, points);
    return pcre2_match(anyText, Units(text), text.size(), start, 0, data, limits);
}

} // namespace

std::optional<RegexMatch> Regex::Match(std::string_view text, size_t start, Budget& budget) const {
    const pcre2_code* code = m_Program->Code.get();
    if (!budget.Data) {
        budget.Data.reset(pcre2_match_data_create_from_pattern(code, nullptr));
        budget.Limits.reset(pcre2_match_context_copy(Bounds()));
    }
    pcre2_match_data* const data = budget.Data.get();
    pcre2_match_context* const limits = budget.Limits.get();
    // The plain search counts its steps from each starting point alone, so each may take only its share of what is
    // left: however many starting points it tries, it stays within the budget.
    const size_t points = text.size() - std::min(start, text.size()) + 1;
    const uint64_t share = std::min<uint64_t>(MaxSteps, budget.Left / points);
    pcre2_set_match_limit(limits, static_cast<uint32_t>(std::max<uint64_t>(share, 1)));
    int result =
        PlainMatch(m_Program->ValidTextCode(), code, text, start, data, limits, budget.Left, budget.Kind, points);
    if (result == PCRE2_ERROR_MATCHLIMIT && share < MaxSteps) {
        // One starting point needed more than its share: the search is made again, every step counted against what is
        // left of the whole budget.
        if (const pcre2_code* counting = m_Program->CountingCode()) {
            pcre2_set_match_limit(limits, MaxSteps);
            pcre2_set_callout(limits, CountStep, &budget.Left);
            result = pcre2_match(counting, Units(text), text.size(), start, 0, data, limits);
            pcre2_set_callout(limits, nullptr, nullptr);
        }
    } else {
        // Each point that the plain search passed is charged a step, so that the searches of Matches, each with a
        // share of what is left, take a few times the budget at most.
        const size_t passed = result >= 0 ? pcre2_get_ovector_pointer(data)[1] - start + 1 : points;
        budget.Left -= std::min<uint64_t>(budget.Left, passed);
    }
    if (result == PCRE2_ERROR_NOMATCH || result == PCRE2_ERROR_BADOFFSET) {
        return std::nullopt;
    }
    if (IsGivenUp(result)) {
        if (const GivenUpReporter report = Reporter().load()) {
            report(fmt::format("A search of {} bytes was given up, and reads as no match: {}.", text.size(),
                               ErrorText(result)));
        }
        budget.Left = 0;
        return std::nullopt;
    }
    if (result < 0) {
        throw TimeoutException("The search was given up: " + ErrorText(result) + ".");
    }
    RegexMatch match;
    match.m_Program = m_Program;
    match.m_Groups.resize(pcre2_get_ovector_count(data));
    const PCRE2_SIZE* bounds = pcre2_get_ovector_pointer(data);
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
    Budget budget;
    while (std::optional<RegexMatch> match = Match(text, position, budget)) {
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
