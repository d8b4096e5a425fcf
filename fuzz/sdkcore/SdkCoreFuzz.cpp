// The SDK's kept files: the signed-in channel accounts with their tokens, and the stored module's version record. The
// first byte picks the file; the rest is its content.
#include "../SdkFuzz.h"
#include "base/Exception.h"
#include "base/io/File.h"
#include "platform/engine/Application.h"
#include "sdk/core/hotupdate/HotUpdateResVersionManager.h"
#include "sdk/core/storage/SdkUserTable.h"

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using namespace NYX;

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool s_Ready = (Fuzz::SetUpSdk(), SetUp(), true);
    (void)s_Ready;
    static constexpr Fuzz::Reader Readers[] = {UserTable, VersionRecord};
    return Fuzz::RunPicked(data, size, Readers);
}
