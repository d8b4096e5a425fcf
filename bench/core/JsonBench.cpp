#include "core/json/PlainJSON.h"
#include "support/Bench.h"

#include <nlohmann/json.hpp>

namespace KVN {
namespace {

constexpr size_t DocumentSize = 1 << 20;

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

void JsonRead(benchmark::State& state) {
    const std::string text = Document();
    for (auto _ : state) {
        benchmark::DoNotOptimize(PlainJSON::Deserialize(text));
    }
}
BENCHMARK(JsonRead);

void JsonRead_Baseline(benchmark::State& state) {
    const std::string text = Document();
    for (auto _ : state) {
        benchmark::DoNotOptimize(nlohmann::json::parse(text));
    }
}
BENCHMARK(JsonRead_Baseline);

} // namespace
} // namespace KVN
