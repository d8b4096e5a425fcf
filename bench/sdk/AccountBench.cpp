#include "base/text/Format.h"
#include "sdk/core/records/AccountRecords.h"
#include "support/Bench.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace NYX {
namespace {

constexpr int Characters = 1000;

/// A gateway reply listing an account's characters, as the character login reads it.
const std::string& CharacterList() {
    static const std::string text = [] {
        std::string list = R"({"characters":[)";
        for (int i = 0; i < Characters; ++i) {
            list += Base::Format(R"({0}{{"character_id":"{1}","forbidden":false,"icon":"icon/{1}.png","icon_frame":"",)"
                                 R"("last_login":1767225600,"level":{2},"meta_info":"","nickname":"Player{1}",)"
                                 R"("power":{3},"server_id":"{4}","title":"","vip_level":3,"login_count":{5}}})",
                                 i == 0 ? "" : ",", 100000 + i, i % 60 + 1, i * 1375, i % 7 + 1, i % 40);
        }
        return list + "]}";
    }();
    return text;
}

// The reply read into the kept character records, against nlohmann-json parsing it.
void CharacterListParse(benchmark::State& state) {
    const std::string& text = CharacterList();
    Bench::TimeInTurn(
        state, [&] { benchmark::DoNotOptimize(CharacterStruct::ReadList(text)); },
        [&] { benchmark::DoNotOptimize(nlohmann::json::parse(text)); });
    state.counters["characters"] = Characters;
}
BENCHMARK(CharacterListParse)->Unit(benchmark::kMicrosecond)->UseManualTime();

} // namespace
} // namespace NYX
