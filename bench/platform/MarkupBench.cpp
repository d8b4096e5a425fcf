#include "host/DesktopFonts.h"
#include "platform/ui/text/Font.h"
#include "platform/ui/text/TextGenerator.h"
#include "support/Bench.h"

#include <malloc.h>

namespace {

// The same amount of hostile text, in long texts and in short ones: the ratio stays near 1 while the work is linear.
void SetHostileTexts(benchmark::State& state, size_t length) {
    constexpr size_t TotalLength = 100'000;
    // Otherwise only the long texts pay for fresh pages from the system, which costs more than the typesetting does.
    mallopt(M_TRIM_THRESHOLD, 1 << 28);
    mallopt(M_MMAP_THRESHOLD, 1 << 24);
    Engine::Font::SetDefaultFiles(Host::DesktopFonts());
    std::vector<std::string> texts;
    for (const std::string_view piece : {"<", "<b>", "<color=", "<b><i>x</b>", " ", "\u0301", "a", "(", "1,"}) {
        std::string& text = texts.emplace_back();
        while (text.size() < length) {
            text += piece;
        }
        text += "end of the text";
    }
    for ([[maybe_unused]] auto _ : state) {
        for (size_t i = 0; i < texts.size() * (TotalLength / length); ++i) {
            benchmark::DoNotOptimize(
                Engine::TextGenerator().GetPreferredHeight(texts[i % texts.size()], {.Extents = {60, 0}}));
        }
    }
}

void LongHostileMarkup(benchmark::State& state) {
    SetHostileTexts(state, 100'000);
}
BENCHMARK(LongHostileMarkup);

void LongHostileMarkup_Baseline(benchmark::State& state) {
    SetHostileTexts(state, 1000);
}
BENCHMARK(LongHostileMarkup_Baseline);

} // namespace
