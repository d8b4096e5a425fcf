// Tab-separated tables are downloaded, and their rows kept in a binary cache: any bytes, read as either, give rows or
// a refusal of the project's own.
#include "base/io/File.h"
#include "base/reflect/Class.h"
#include "base/text/Parse.h"
#include "config/tsv/TsvTable.h"
#include "config/tsv/XsvReader.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"

#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

struct Row : Cfg::H::ICfg, Cfg::IO::IBinaryReadWriteable {
    int32_t Key = 0;
    KVN::SharedString Name;
    Base::ValueMap Values;

    int32_t Id() const override { return Key; }
    const Base::ValueMap& Kvs() const override { return Values; }
    void PreInitialize(int, const Cells& datas, const Cells& headers) override {
        for (size_t column = 0; column < datas.size() && column < headers.size(); ++column) {
            Values.Add(headers[column], datas[column]);
        }
    }
    void Initialize(int, const Cells& datas) override { Key = Base::Parse<int32_t>(datas.at(0)); }
    void AfterInitialize() override {}
    Base::Value Get(const std::string& key) const override { return Values.At(key); }
    void Read(BinaryReaderWithStringTable& reader) override {
        Key = reader.Read<int32_t>();
        Name = reader.ReadString();
    }
};

/// The file goes to a folder of this process's own, below the application's data folder, where the readers look.
std::string SetUp() {
    Engine::Log::SetConsoleEnabled(false);
    Reflect::Class<Row>("Fuzz.TsvRow");
    Engine::ApplicationConfig config = Engine::Application::Config();
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("tsv-fuzz-" + std::to_string(::getpid()));
    config.DataPath = (root / "data").string();
    config.PersistentDataPath = (root / "persistent").string();
    config.TemporaryCachePath = (root / "cache").string();
    std::filesystem::create_directories(config.DataPath);
    Engine::Application::Configure(config);
    return config.DataPath + "/table.tsv";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string s_Path = SetUp();
    const Base::ByteView input(data, size);
    try {
        static_cast<void>(Cfg::TsvTable::Deserialize<Row>(input));
    } catch (const Base::Exception&) {
        // A damaged cache is read again from its table.
    }
    Base::File::WriteAtomic(s_Path, input);
    try {
        static_cast<void>(Cfg::TsvTable(Reflect::TypeOf<Row>(), s_Path));
    } catch (const Base::Exception&) {
    }
    try {
        static_cast<void>(XsvReader::Parse("table.tsv"));
    } catch (const Base::Exception&) {
    }
    return 0;
}
