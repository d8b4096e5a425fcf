#include "base/io/File.h"
#include "content/RegisterTypes.h"
#include "content/download/DownloadTask.h"
#include "platform/engine/Application.h"
#include "platform/engine/FrameLoop.h"
#include "support/Download.h"

#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace {

using namespace KVN::ResourceManagement;

double ResidentMebibytes() {
    double mapped = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> mapped >> resident;
    return resident * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

/// A data folder with the download's settings, the defaults, which a task reads as it starts; gone at exit.
void GiveTheEngineItsSettings() {
    struct DataFolder {
        const std::string Root = std::filesystem::temp_directory_path() / fmt::format("kvn-content-{}", getpid());
        DataFolder() {
            const std::string settings = Root + "/Resources/ResourceSettings.asset";
            Base::Directory::CreateParent(settings);
            Base::File::WriteAtomic(settings, R"({"$type": "KVN.ResourceManagement.ResourceSettings"})");
            Engine::Application::Configure(
                {.DataPath = Root, .PackagePath = Root, .PersistentDataPath = Root, .TemporaryCachePath = Root});
            KVN::Content::RegisterTypes();
        }
        ~DataFolder() { std::filesystem::remove_all(Root); }
    };
    static const DataFolder s_Folder;
}

/// "grownMiB" is the peak of resident memory over its start, the server's share included.
void DownloadBundle(benchmark::State& state) {
    GiveTheEngineItsSettings();
    const double before = ResidentMebibytes();
    double peak = before;
    Bench::MeasureDownload(state, [&](const std::string& url, const std::string& target) {
        const auto task = DownloadTask::Get(url, target);
        task->Run();
        while (!task->IsDone()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            Engine::FrameLoop::RunFrame();
            peak = std::max(peak, ResidentMebibytes());
        }
    });
    state.counters["grownMiB"] = peak - before;
}

BENCHMARK(DownloadBundle)->UseManualTime()->Iterations(8);

} // namespace
