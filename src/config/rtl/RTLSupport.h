#pragma once

#include "config/rtl/Tag.h"
#include "platform/ui/text/TextSettings.h"

#include <string>
#include <string_view>
#include <vector>

namespace Engine {
class TextGenerator;
}

namespace KVN::Localization {

struct FixResult {
    std::string text;
    /// Line breaks were added to fit the width.
    bool generateNewLines = false;
    /// Some line holds right-to-left letters, and so begins at the right edge.
    bool serialOrder = false;
};

/// Rewrites Arabic for text components, which set characters from left to right and join none. Main thread only.
///
/// The options: `farsi` takes the Farsi yeh and digits, `fixTextTags` treats rich-text tags as tags and not as text,
/// `preserveNumbers` keeps Western digits, and without `fixLigature` letters are joined but not reordered.
class RTLSupport {
public:
    static constexpr size_t DefaultBufferSize = 2048;
    static constexpr std::string_view FontFolderPath = "Assets/Q9/Res/Common/Fonts";

    /// Whether the current language is Arabic.
    [[nodiscard]] static bool IsActive() noexcept;
    [[nodiscard]] static bool HasArabic(std::string_view text) noexcept;
    /// True for Arabic text, and while the language is Arabic for a label such as "Level: 5".
    [[nodiscard]] static bool NeedFix(std::string_view text) noexcept;

    /// Rewrites each line, and each part between clip markers, by itself. The second form replaces `output`.
    [[nodiscard]] static std::string Fix(std::string_view input, bool farsi = false, bool fixTextTags = true,
                                         bool preserveNumbers = true, bool fixLigature = true);
    static void Fix(std::string_view input, std::u32string& output, bool farsi, bool fixTextTags, bool preserveNumbers,
                    bool fixLigature);
    /// Breaks the text where the generator would, then reorders each line, so that it reads from the top down.
    [[nodiscard]] static FixResult Fix(std::string_view input, Engine::TextGenerator& textGenerator,
                                       const Engine::TextGenerationSettings& textGenerationSettings, bool farsi = false,
                                       bool fixTextTags = true, bool preserveNumbers = true);

    /// Replaces `output` by one rewritten segment.
    static void FixRTL(std::string_view input, std::u32string& output, bool farsi, bool fixTextTags,
                       bool preserveNumbers, bool fixLigature);
    static void FixRTL(std::u32string_view input, std::u32string& output, bool farsi, bool fixTextTags,
                       bool preserveNumbers, bool fixLigature);
    /// Reorders lines that are already joined, and adds them below what `output` holds. Answers `serialOrder`.
    static bool FixLines(std::u32string_view input, std::u32string& output, bool farsi, bool fixTextTags,
                         bool preserveNumbers);

    /// Closes the open tags before each newline, cut marker and clip marker, and opens them again after it. A closing
    /// tag that matches nothing is logged and ends the work.
    static void Fill(std::u32string& text);
    /// Appends the rich-text tags, then the links and inline sprites.
    static void FindTags(std::u32string_view input, std::vector<Tag>& list);

    /// The font itself when it has no substitute, or that cannot be loaded yet.
    [[nodiscard]] static Engine::Ref<Engine::Font> RemapFont(Engine::Font* font);
    /// Left becomes right.
    [[nodiscard]] static Engine::TextAnchor RemapToRtlAlignment(Engine::TextAnchor alignment) noexcept;
};

} // namespace KVN::Localization
