// Each works through texts ten times as long as its baseline's; the ratio must stay below 12.
#include "support/Bench.h"
#include "support/text/BareChat.h"
#include "ui/helpers/RichTexts.h"
#include "ui/widgets/text/Foundation.h"

#include <malloc.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace KVN::UI;

constexpr size_t ShortLength = 1000;
constexpr size_t LongLength = 10 * ShortLength;

/// Texts of each piece, each `length` bytes long or a piece longer.
std::vector<std::string> Texts(size_t length) {
    std::vector<std::string> texts;
    for (const std::string_view piece : {"Hi [1#a] 😀 see [-1#this] ", "[", "[1#", "[7#x]", "9", "<", "<b>", "<b></i>",
                                         "\u200D", "😀\u200D", "a\u200D\uFE0F", "\U0001F3FD", "\U0001F1E9"}) {
        std::string& text = texts.emplace_back("[");
        while (text.size() < length) {
            text += piece;
        }
    }
    return texts;
}

/// `work(text, length)` over the long texts, timed in turn with the same over the short ones.
template <class Work>
void RunOverChat(benchmark::State& state, Work work) {
    // The allocator would hand only the long texts' memory back to the system, and have them pay for fresh pages.
    mallopt(M_TRIM_THRESHOLD, 1 << 28);
    mallopt(M_MMAP_THRESHOLD, 1 << 24);
    const std::vector<std::string> longTexts = Texts(LongLength);
    const std::vector<std::string> shortTexts = Texts(ShortLength);
    const auto over = [&work](const std::vector<std::string>& texts, size_t length) {
        return [&work, &texts, length] {
            for (const std::string& text : texts) {
                work(text, length);
            }
        };
    };
    Bench::TimeInTurn(state, over(longTexts, LongLength), over(shortTexts, ShortLength));
}

void ChatEmoji(benchmark::State& state) {
    RunOverChat(state, [](const std::string& text, size_t) {
        benchmark::DoNotOptimize(Foundation::ReplaceEmojiInStringWithTag(text, "[0#", "]"));
    });
}
BENCHMARK(ChatEmoji)->UseManualTime();

void ChatMarkup(benchmark::State& state) {
    const auto control = Testing::MakeBareChat();
    RunOverChat(state, [&](const std::string& text, size_t) { control->SetText(text); });
}
BENCHMARK(ChatMarkup)->UseManualTime();

void ChatCutting(benchmark::State& state) {
    std::string cut;
    RunOverChat(state, [&](const std::string& text, size_t length) {
        UIHelper::TruncateStringWithLength(text, static_cast<int>(length / 2), cut);
    });
}
BENCHMARK(ChatCutting)->UseManualTime();

} // namespace
