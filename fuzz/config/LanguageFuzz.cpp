#include "config/localization/BinaryLocalizationTable.h"
#include "platform/engine/Log.h"

// Language files are downloaded. No lookup may throw, whatever the file holds.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using KVN::Localization::BinaryLocalizationTable;
    Engine::Log::SetMinimumLevel(Engine::LogType::Exception);
    BinaryLocalizationTable::preciseSearch = size % 2 != 0;
    const auto table =
        BinaryLocalizationTable::Load(std::make_unique<Base::MemoryStream>(Base::Bytes(data, data + size)));
    if (!table) {
        return 0;
    }
    std::vector<std::string> keys{"a"};
    try {
        keys = table->GetAllLocaleKeys();
    } catch (const Base::Exception&) {
        // Listing a damaged file fails; looking a key up in it must not.
    }
    for (std::string_view text; const std::string& key : keys) {
        table->TryGetValue(key, text);
    }
    return 0;
}
