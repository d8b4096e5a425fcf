/*
 * Measures what a log line costs in two situations: written by eight threads at once, timed in
 * turn with a plain fwrite under a mutex, and with nothing switched on, where allocations are
 * counted too. The first benchmark turns collection on only for its own span and clears the flag
 * when it ends. Its folder object comes first, so the paths are configured before the first line
 * is written and the folder goes last.
 */
#include "base/io/File.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "sdk/core/log/LogCache.h"
#include "sdk/core/log/LogUtil.h"
#include "support/Bench.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>

namespace NYX {
namespace {

constexpr int Threads = 8;
// One call of WriteFromAllThreads writes 8 * 20,000 = 160,000 lines.
constexpr int LinesPerThread = 20'000;
constexpr std::string_view Message = "Request finished, url=http://gateway.test/entrance?id=42 status: 200";

/// Makes the data folder, and removes it at the end of a benchmark.
struct DataFolder {
    const std::string Path = std::filesystem::temp_directory_path() / Base::Format("kvn-sdk-bench-{0}", getpid());

    DataFolder() {
        Engine::Log::SetConsoleEnabled(false);
        Engine::Application::Configure({.PersistentDataPath = Path, .TemporaryCachePath = Path});
    }
    ~DataFolder() { Base::Directory::Delete(Path); }
};

template <class WriteLine>
void WriteFromAllThreads(WriteLine writeLine) {
    // Leaving the function destroys the vector, which joins every thread. The threads may
    // therefore hold `writeLine` by reference, and a timed call includes all of their writing.
    std::vector<std::jthread> writers;
    for (int i = 0; i < Threads; ++i) {
        writers.emplace_back([&] {
            for (int line = 0; line < LinesPerThread; ++line) {
                writeLine();
            }
        });
    }
}

// The baseline gets its line ready-made: it neither reads the clock nor masks anything.
void SdkLogEightThreads(benchmark::State& state) {
    const DataFolder folder;
    const std::string path = folder.Path + "/baseline.log";
    const std::string line = LogUtil::GetLogString(Loglevels::Information, LogUtil::Tag, Message);
    std::mutex mutex;
    LogUtil::SetCollectLogEnable(true);
    Bench::TimeInTurn(
        state,
        [] {
            WriteFromAllThreads([] { NYX_LOG(Message); });
            // Clearing falls inside the timed call, as closing and deleting the file do on the
            // baseline's side.
            LogCache::Instance().ClearAllLog();
        },
        [&] {
            FILE* file = std::fopen(path.c_str(), "a");
            WriteFromAllThreads([&] {
                const std::lock_guard lock(mutex);
                std::fwrite(line.data(), 1, line.size(), file);
            });
            std::fclose(file);
            Base::File::Delete(path);
        });
    LogUtil::SetCollectLogEnable(false);
}
BENCHMARK(SdkLogEightThreads)->UseManualTime();

void SdkLogSwitchedOff(benchmark::State& state) {
    const Bench::CountAllocations allocations(state);
    for (auto _ : state) {
        NYX_LOG("{0} took {1:F2} s", std::string(Message), 1.5);
    }
}
BENCHMARK(SdkLogSwitchedOff);

} // namespace
} // namespace NYX
