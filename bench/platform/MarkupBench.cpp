#include "host/DesktopFonts.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/text/TextGenerator.h"
#include "support/Bench.h"

#include <malloc.h>

namespace {

constexpr size_t TotalLength = 100'000;

/// Hostile texts of `length` bytes, and how many passes over them make TotalLength.
std::vector<std::string> HostileTexts(size_t length) {
    std::vector<std::string> texts;
    for (const std::string_view piece : {"<", "<b>", "<color=", "<b><i>x</b>", " ", "\u0301", "a", "(", "1,"}) {
        std::string& text = texts.emplace_back();
        while (text.size() < length) {
            text += piece;
        }
        text += "end of the text";
    }
    return texts;
}

// The same amount of hostile text, in long texts and in short ones: the ratio stays near 1 while the work is linear.
void LongHostileMarkup(benchmark::State& state) {
    // Otherwise only the long texts pay for fresh pages from the system, which costs more than the typesetting does.
    mallopt(M_TRIM_THRESHOLD, 1 << 28);
    mallopt(M_MMAP_THRESHOLD, 1 << 24);
    Engine::Font::SetDefaultFiles(Host::DesktopFonts());
    const auto typeset = [](size_t length) {
        return [length, texts = HostileTexts(length)] {
            for (size_t i = 0; i < texts.size() * (TotalLength / length); ++i) {
                benchmark::DoNotOptimize(
                    Engine::TextGenerator().GetPreferredHeight(texts[i % texts.size()], {.Extents = {60, 0}}));
            }
        };
    };
    Bench::TimeInTurn(state, typeset(100'000), typeset(1000));
}
BENCHMARK(LongHostileMarkup)->UseManualTime();

} // namespace
