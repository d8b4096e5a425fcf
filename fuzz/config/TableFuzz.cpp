/*
 * Reads the input as a downloaded table of made-up rows, first a single row and then all of them,
 * through the same reader. Project exceptions count as refusals; anything else escapes and stops
 * the run.
 */
#include "config/tables/CfgReader.h"
#include "platform/engine/Log.h"

namespace {

using namespace KVN;

struct Record : Cfg::CfgCmBase {
    int64_t Count = 0;
    std::vector<SharedString> Names;
    void DoRead(Cfg::CfgReader& reader) override { reader.Read(Count, Names); }
};

// Mixes plain fields with a list of lists, a map and nested records, so damaged data is also met
// inside containers. The returned Id identifies the row to the reader.
struct Row {
    int32_t Id = 0;
    std::string Name;
    double Rate = 0;
    std::vector<std::vector<float>> Grid;
    Base::OrderedMap<int32_t, bool> Flags;
    std::vector<Record> Records;
    int32_t DoRead(Cfg::CfgReader& reader) {
        reader.Read(Id, Name, Rate, Grid, Flags, Records);
        return Id;
    }
};

} // namespace

// Tables are downloaded.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Engine::Log::SetMinimumLevel(Engine::LogType::Exception);
    try {
        Cfg::CfgReader reader;
        const auto stream = std::make_shared<Base::MemoryStream>(Base::Bytes(data, data + size));
        if (const auto table = reader.DoStartRead<Row>(stream)) {
            reader.DoRead<Row>(1);
            reader.DoReadAll(*table);
        }
    } catch (const Base::Exception&) {
        // A refusal is the right answer to a damaged file.
    }
    return 0;
}
