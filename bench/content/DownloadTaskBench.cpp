#include "content/download/DownloadTask.h"
#include "platform/engine/FrameLoop.h"
#include "support/Download.h"

#include <fstream>
#include <thread>

namespace {

using namespace KVN::ResourceManagement;

double ResidentMebibytes() {
    double mapped = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> mapped >> resident;
    return resident * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

/// "grownMiB" is the peak of resident memory over its start, the server's share included.
void DownloadBundle(benchmark::State& state) {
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
