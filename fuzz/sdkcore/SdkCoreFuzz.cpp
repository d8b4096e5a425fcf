// The SDK's kept files: the signed-in channel accounts with their tokens, and the stored module's version record. The
// first byte picks the file; the rest is its content.
#include "base/Exception.h"
#include "base/io/File.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "sdk/RegisterTypes.h"
#include "sdk/core/hotupdate/HotUpdateResVersionManager.h"
#include "sdk/core/storage/SdkUserTable.h"

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using namespace NYX;

void SetUp() {
    Engine::Log::SetConsoleEnabled(false);
    RegisterTypes();
    Engine::ApplicationConfig config = Engine::Application::Config();
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("sdk-core-fuzz-" + std::to_string(::getpid()));
    config.PersistentDataPath = (root / "data").string();
    config.TemporaryCachePath = (root / "cache").string();
    Engine::Application::Configure(config);
}

/// A damaged table is refused as a whole; one that reads gives each entry's token and id, or empty texts.
void UserTable(const std::string& content) {
    Base::File::WriteAtomic(SdkUserTable::SdkUserTablePath(), std::string_view(content));
    try {
        if (const auto users = SdkUserTable::Ins().GetInfo()) {
            for (const SDKAuthChannelUserInfo& user : *users) {
                (void)user.Token;
            }
        }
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
    static const bool s_Ready = (SetUp(), true);
    (void)s_Ready;
    if (size == 0) {
        return 0;
    }
    const std::string content(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] % 2 == 0) {
        UserTable(content);
    } else {
        VersionRecord(content);
    }
    return 0;
}
