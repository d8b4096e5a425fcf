/*
 * Times a web request that writes its reply to a file, waited for to its end, against plain curl.
 */
#include "platform/engine/web/WebRequest.h"
#include "support/Download.h"

namespace {

void DownloadToFile(benchmark::State& state) {
    Bench::MeasureDownload(state, [](const std::string& url, const std::string& target) {
        Engine::WebRequest::Create({.Url = url, .Receiver = std::make_shared<Engine::FileReceiver>(target)})->Wait();
    });
}

BENCHMARK(DownloadToFile)->UseManualTime();

} // namespace
