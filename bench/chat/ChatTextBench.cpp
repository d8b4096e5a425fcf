// Each works through texts ten times as long as its baseline's; the ratio must stay below 12.
#include "support/Bench.h"
#include "support/text/BareChat.h"
#include "ui/helpers/RichTexts.h"
#include "ui/widgets/text/Foundation.h"

#include <malloc.h>

namespace {

using namespace KVN::UI;

constexpr size_t ShortLength = 1000;
constexpr size_t LongLength = 10 * ShortLength;

template <class Work>
void RunOverChat(benchmark::State& state, size_t length, Work work) {
    // The allocator would hand only the long texts' memory back to the system, and have them pay for fresh pages.
    mallopt(M_TRIM_THRESHOLD, 1 << 28);
    mallopt(M_MMAP_THRESHOLD, 1 << 24);
    std::vector<std::string> texts;
    for (const std::string_view piece : {"Hi [1#a] 😀 see [-1#this] ", "[", "[1#", "[7#x]", "9", "<", "<b>", "<b></i>",
                                         "\u200D", "😀\u200D", "a\u200D\uFE0F", "\U0001F3FD", "\U0001F1E9"}) {
        std::string& text = texts.emplace_back("[");
        while (text.size() < length) {
            text += piece;
        }
    }
    for ([[maybe_unused]] auto _ : state) {
        for (const std::string& text : texts) {
            work(text);
        }
    }
}

void Emoji(benchmark::State& state, size_t length) {
    RunOverChat(state, length, [](const std::string& text) {
        benchmark::DoNotOptimize(Foundation::ReplaceEmojiInStringWithTag(text, "[0#", "]"));
    });
}

void Markup(benchmark::State& state, size_t length) {
    const auto control = Testing::MakeBareChat();
    RunOverChat(state, length, [&](const std::string& text) { control->SetText(text); });
}

void Cutting(benchmark::State& state, size_t length) {
    std::string cut;
    RunOverChat(state, length, [&](const std::string& text) {
        UIHelper::TruncateStringWithLength(text, static_cast<int>(length / 2), cut);
    });
}

BENCHMARK_CAPTURE(Emoji, , LongLength)->Name("ChatEmoji");
BENCHMARK_CAPTURE(Emoji, , ShortLength)->Name("ChatEmoji_Baseline");
BENCHMARK_CAPTURE(Markup, , LongLength)->Name("ChatMarkup");
BENCHMARK_CAPTURE(Markup, , ShortLength)->Name("ChatMarkup_Baseline");
BENCHMARK_CAPTURE(Cutting, , LongLength)->Name("ChatCutting");
BENCHMARK_CAPTURE(Cutting, , ShortLength)->Name("ChatCutting_Baseline");

} // namespace
