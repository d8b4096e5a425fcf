#include "platform/engine/web/WebRequest.h"
#include "support/Download.h"

namespace {

void DownloadToFile(benchmark::State& state) {
    Bench::MeasureDownload(state, [](const std::string& url, const std::string& target) {
        Engine::WebRequest::Create({.Url = url, .Receiver = std::make_shared<Engine::FileReceiver>(target)})->Wait();
    });
}

void DownloadToFile_Baseline(benchmark::State& state) {
    Bench::MeasureDownload(state, Bench::DownloadWithCurl);
}

BENCHMARK(DownloadToFile)->UseRealTime();
BENCHMARK(DownloadToFile_Baseline)->UseRealTime();

} // namespace
