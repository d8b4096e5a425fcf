#include "core/json/PlainJSON.h"
#include "support/Bench.h"

#include <malloc.h>
#include <nlohmann/json.hpp>

namespace KVN {
namespace {

constexpr size_t DocumentSize = 1 << 20;
constexpr int KeptHeapSize = 64 << 20;

std::string Document() {
    std::string text = "[";
    for (int id = 0; text.size() < DocumentSize; ++id) {
        text += fmt::format(R"({{"id":{0},"name":"Commander {0} of the north","power":{1}.25,"online":true,)"
                            R"("motto":"first\nsecond \u00e9","troops":[{0},12,7000],"city":{{"x":{1},"y":-4}}}},)",
                            id, id * 37);
    }
    text.back() = ']';
    return text;
}

enum class Heap { Warm, Cold };

// Left alone, the allocator hands our tree's memory back to the system after every round and keeps the baseline's,
// so one side alone would pay for page faults. Both get the same heap: all kept, or all handed back.
template <class Read>
void Measure(benchmark::State& state, Heap heap, Read read) {
    mallopt(M_TRIM_THRESHOLD, KeptHeapSize);
    mallopt(M_MMAP_THRESHOLD, KeptHeapSize / 2);
    const std::string text = Document();
    for (auto _ : state) {
        benchmark::DoNotOptimize(read(text));
        if (heap == Heap::Cold) {
            malloc_trim(0);
        }
    }
}

Base::Value Ours(const std::string& text) {
    return PlainJSON::Deserialize(text);
}

nlohmann::json Theirs(const std::string& text) {
    return nlohmann::json::parse(text);
}

void JsonRead(benchmark::State& state) {
    mallopt(M_TRIM_THRESHOLD, KeptHeapSize);
    mallopt(M_MMAP_THRESHOLD, KeptHeapSize / 2);
    const std::string text = Document();
    Bench::TimeInTurn(
        state, [&] { benchmark::DoNotOptimize(Ours(text)); }, [&] { benchmark::DoNotOptimize(Theirs(text)); });
}
BENCHMARK(JsonRead)->UseManualTime();

void JsonReadColdHeap(benchmark::State& state) {
    Measure(state, Heap::Cold, Ours);
}
BENCHMARK(JsonReadColdHeap);

void JsonReadColdHeap_Baseline(benchmark::State& state) {
    Measure(state, Heap::Cold, Theirs);
}
BENCHMARK(JsonReadColdHeap_Baseline);

} // namespace
} // namespace KVN
