// The SDK's kept files and records: the signed-in channel accounts with their tokens, the stored module's version
// record and the line kept for a request's stats. The first byte picks the reader; the rest is its input.
#include "../SdkFuzz.h"
#include "base/Exception.h"
#include "base/codec/Json.h"
#include "base/io/File.h"
#include "base/text/Utf.h"
#include "platform/engine/Application.h"
#include "sdk/core/collector/NetStats.h"
#include "sdk/core/hotupdate/HotUpdateResVersionManager.h"
#include "sdk/core/storage/SdkUserTable.h"

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using namespace NYX;

using Fuzz::Require;

/// The kept files go to a folder of this process's own.
void SetUp() {
    Engine::ApplicationConfig config = Engine::Application::Config();
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("sdk-core-fuzz-" + std::to_string(::getpid()));
    config.PersistentDataPath = (root / "data").string();
    config.TemporaryCachePath = (root / "cache").string();
    Engine::Application::Configure(config);
}

/// A damaged table is refused as a whole, with an exception of the project's own.
void UserTable(const std::string& content) {
    Base::File::WriteAtomic(SdkUserTable::SdkUserTablePath(), std::string_view(content));
    try {
        (void)SdkUserTable::Ins().GetInfo();
    } catch (const Base::Exception&) {
    }
}

void VersionRecord(const std::string& content) {
    try {
        if (const auto version = HotUpdateResVersionManager::VersionInfo::Parse(content)) {
            (void)version->GetDownloadUrl();
        }
    } catch (const Base::Exception&) {
    }
}

/// The first line is a request's address, the rest its answer. The stats line written for it must read back, as JSON,
/// to the record's own host, path and masked answer.
void StatsRecord(const std::string& text) {
    const size_t end = std::min(text.find('\n'), text.size());
    const std::string url = text.substr(0, end);
    const std::string answer = text.substr(std::min(end + 1, text.size()));
    const auto record = NetStats::RequestData::Create(url, "POST", "Service", 1, 200, answer);
    if (!record) {
        return;
    }
    const std::optional<Base::Value> line = Base::Json::TryParse(record->ToJson());
    Require(line && line->IsMap() && (*line)["service"] == Base::Value("service"));
    if (Base::IsValidUtf8(record->Host) && Base::IsValidUtf8(record->Path) && Base::IsValidUtf8(record->Result)) {
        Require((*line)["host"] == Base::Value(record->Host) && (*line)["path"] == Base::Value(record->Path) &&
                (*line)["result"] == Base::Value(record->Result));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool s_Ready = (Fuzz::SetUpSdk(), SetUp(), true);
    (void)s_Ready;
    static constexpr Fuzz::Reader Readers[] = {UserTable, VersionRecord, StatsRecord};
    return Fuzz::RunPicked(data, size, Readers);
}
