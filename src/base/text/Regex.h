#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Base {

enum class RegexOptions : unsigned { None = 0, IgnoreCase = 1, Multiline = 2, Singleline = 4 };

[[nodiscard]] constexpr RegexOptions operator|(RegexOptions a, RegexOptions b) noexcept {
    return static_cast<RegexOptions>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

struct RegexGroup {
    /// False, with empty text, for a group that took no part in the match.
    bool Success = false;
    /// In bytes.
    size_t Index = 0;
    std::string Text;
};

/// One match. It owns its texts, so it outlives the subject and the expression.
class RegexMatch {
public:
    [[nodiscard]] const std::string& Text() const { return Group(0).Text; }
    [[nodiscard]] size_t Index() const { return Group(0).Index; }
    [[nodiscard]] size_t End() const { return Index() + Text().size(); }

    /// Group 0 is the whole match. An unknown group reads as one that took no part.
    [[nodiscard]] const RegexGroup& Group(size_t number) const;
    [[nodiscard]] const RegexGroup& Group(std::string_view name) const;
    [[nodiscard]] size_t GroupCount() const noexcept { return m_Groups.size(); }

    /// Fills in $1, ${1}, ${name}, $& and $$; any other dollar sign stands for itself.
    [[nodiscard]] std::string Expand(std::string_view replacement) const;

private:
    friend class Regex;
    struct Program;

    [[nodiscard]] size_t NumberOf(std::string_view name) const;

    std::shared_ptr<const Program> m_Program;
    std::vector<RegexGroup> m_Groups;
};

/// A compiled expression over UTF-8, which threads may share. \w, \d and \s know Unicode and \uXXXX names a character;
/// malformed bytes match nothing. Every search is bounded, whatever the text: one that would take more than
/// MaxSteps from one starting point or MaxSearchSteps over all of them, or backtrack deeper than MaxDepth, is given up
/// and reads as no match, which the reporter hears of. Matches, Replace and Split count as one search. Over text with
/// malformed bytes each match of them costs a pass over the rest of the text, so fewer fit in the budget.
class Regex {
public:
    /// The most steps of one search from one starting point, and over every starting point, and the deepest its
    /// backtracking may go. The whole budget takes a small part of a second.
    static constexpr uint32_t MaxSteps = 1'000'000;
    static constexpr uint64_t MaxSearchSteps = 10'000'000;
    static constexpr uint32_t MaxDepth = 100'000;

    /// Hears of each search that was given up; any thread. The process's log sets it.
    using GivenUpReporter = void (*)(std::string_view message);
    static void SetGivenUpReporter(GivenUpReporter reporter) noexcept;

    /// Throws ArgumentException for a bad pattern.
    explicit Regex(std::string_view pattern, RegexOptions options = {});

    /// A pattern that matches just this text.
    [[nodiscard]] static std::string Escape(std::string_view text);

    [[nodiscard]] bool IsMatch(std::string_view text) const { return Match(text).has_value(); }
    /// The first match at or after the byte `start`.
    [[nodiscard]] std::optional<RegexMatch> Match(std::string_view text, size_t start = 0) const;
    [[nodiscard]] std::vector<RegexMatch> Matches(std::string_view text) const;

    /// Replaces every match, as RegexMatch::Expand does or with what the function answers.
    [[nodiscard]] std::string Replace(std::string_view text, std::string_view replacement) const;
    [[nodiscard]] std::string Replace(std::string_view text,
                                      const std::function<std::string(const RegexMatch&)>& replace) const;
    /// The texts between the matches, with each match's captured groups in its place.
    [[nodiscard]] std::vector<std::string> Split(std::string_view text) const;

private:
    struct Budget;

    [[nodiscard]] std::optional<RegexMatch> Match(std::string_view text, size_t start, Budget& budget) const;

    std::shared_ptr<const RegexMatch::Program> m_Program;
};

} // namespace Base
