/*
 * Times two per-call costs, each against a baseline: handing a record to the log writer against
 * appending the same bytes directly, and an idle frame check under the CheckInput style against
 * the same calls under None.
 */
#include "app/logging/LogFileWriter.h"
#include "app/quality/OnDemandRendingMgr.h"
#include "base/io/File.h"
#include "base/text/Format.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "support/Bench.h"

#include <filesystem>

#include <unistd.h>

namespace {

constexpr int Records = 20000;
const std::string Record(120, 'x');

/// A player's data folder that goes with the scope.
struct DataFolder {
    // The process id keeps simultaneous runs apart; benchmarks within one run take the same path
    // one after another.
    const std::string Path = std::filesystem::temp_directory_path() / Base::Format("kvn-app-bench-{0}", getpid());

    DataFolder() {
        Engine::Log::SetConsoleEnabled(false);
        Engine::Application::Configure({.PersistentDataPath = Path, .TemporaryCachePath = Path});
    }
    ~DataFolder() { Base::Directory::Delete(Path); }
};

// What a logging thread pays for a record, against writing it to the file itself.
void LogRecord(benchmark::State& state) {
    // Declared before the writer, so it is destroyed after it: the folder is deleted only once the
    // writer's destructor has run.
    const DataFolder folder;
    KVN::LogFileWriter writer;
    writer.Start();
    for (auto _ : state) {
        writer.Write(Record);
    }
}
BENCHMARK(LogRecord)->Iterations(Records);

void LogRecord_Baseline(benchmark::State& state) {
    const DataFolder folder;
    Base::FileStream file(folder.Path + "/direct.txt", Base::FileMode::Append);
    for (auto _ : state) {
        file.Write(Base::AsBytes(Record));
    }
}
BENCHMARK(LogRecord_Baseline)->Iterations(Records);

void RunIdleCheck(benchmark::State& state, KVN::EDemandRendingStyle style) {
    Engine::Time::SetTargetFrameRate(60);
    KVN::OnDemandRendingMgr::Init();
    KVN::OnDemandRendingMgr::Execute(style, 1);
    KVN::OnDemandRendingMgr::SetRenderInterval();
    // Created once the style and interval are set, so the setup comes before its scope and the
    // loop holds nothing but Update.
    const Bench::CountAllocations allocations(state);
    for (auto _ : state) {
        KVN::OnDemandRendingMgr::Update();
    }
}

// The check while it counts down, against the check switched off.
void IdleFrameCheck(benchmark::State& state) {
    RunIdleCheck(state, KVN::EDemandRendingStyle::CheckInput);
}
BENCHMARK(IdleFrameCheck);

void IdleFrameCheck_Baseline(benchmark::State& state) {
    RunIdleCheck(state, KVN::EDemandRendingStyle::None);
}
BENCHMARK(IdleFrameCheck_Baseline);

} // namespace
