// The streaming task cache: the groups an earlier run was retrieving, kept as text. Whatever bytes it holds, the start
// restores what reads, and takes the cache over once: it is left holding no task, and a second restore finds nothing
// to do.
#include "../Fuzz.h"
#include "../platform/Folder.h"
#include "base/io/File.h"
#include "base/io/KeptFile.h"
#include "base/text/Strings.h"
#include "content/streaming/StreamingManager.h"
#include "platform/engine/Log.h"

#include <filesystem>
#include <optional>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using KVN::ResourceManagement::StreamingManager;
    Engine::Log::SetConsoleEnabled(false);
    std::filesystem::create_directories(Fuzz::FreshDataFolder("streaming"));
    const std::string path = StreamingManager::TaskCachePath();
    Base::File::WriteAtomic(path, Base::ByteView(data, size));
    StreamingManager::RestoreWaitAndRetrievingTasks();
    const std::optional<Base::Bytes> left = Base::KeptFile::Read(path);
    Fuzz::Require(!left || Base::DecodeText(*left).empty());
    StreamingManager::RestoreWaitAndRetrievingTasks();
    return 0;
}
