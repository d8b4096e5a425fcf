#include "base/io/File.h"
#include "devserver/Server.h"
#include "platform/engine/web/WebRequest.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <unistd.h>

namespace {

constexpr uint64_t Size = 256 << 20;

/// A server with one large file, and a place to put it.
struct Site {
    const std::string Folder = std::filesystem::temp_directory_path() / fmt::format("kvn-bench-{}", getpid());
    const std::string Target = Folder + "/copy";
    DevServer::Server Server{{.Content = Folder}};

    Site() {
        Base::Directory::Create(Folder);
        Base::File::WriteAtomic(Folder + "/bundle", Base::ByteView());
        std::filesystem::resize_file(Folder + "/bundle", Size);
    }
    ~Site() { Base::Directory::Delete(Folder); }
};

void Measure(benchmark::State& state, void (*download)(const std::string& url, const std::string& target)) {
    const Site site;
    for (auto _ : state) {
        download(site.Server.Url("/bundle"), site.Target);
        state.PauseTiming();
        if (std::filesystem::file_size(site.Target) != Size) {
            state.SkipWithError("The download is incomplete.");
            return;
        }
        Base::File::Delete(site.Target);
        state.ResumeTiming();
    }
}

void DownloadToFile(benchmark::State& state) {
    Measure(state, [](const std::string& url, const std::string& target) {
        Engine::WebRequest::Create({.Url = url, .Receiver = std::make_shared<Engine::FileReceiver>(target)})->Wait();
    });
}

void DownloadToFile_Baseline(benchmark::State& state) {
    Measure(state, [](const std::string& url, const std::string& target) {
        FILE* file = std::fopen(target.c_str(), "wb");
        CURL* handle = curl_easy_init();
        curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
        curl_easy_setopt(handle, CURLOPT_PROXY, "");
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, file);
        curl_easy_perform(handle);
        curl_easy_cleanup(handle);
        std::fclose(file);
    });
}

BENCHMARK(DownloadToFile)->UseRealTime();
BENCHMARK(DownloadToFile_Baseline)->UseRealTime();

} // namespace
