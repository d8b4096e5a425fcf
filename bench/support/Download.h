// Times the download of one large file over loopback. Link kvn_devserver and libcurl.
#pragma once

#include "base/io/File.h"
#include "devserver/Server.h"
#include "support/Bench.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

namespace Bench {

inline constexpr uint64_t DownloadSize = 256 << 20;

/// A server with one large file, and a place to put it.
struct Site {
    const std::string Folder = std::filesystem::temp_directory_path() / fmt::format("kvn-bench-{}", getpid());
    const std::string Target = Folder + "/copy";
    DevServer::Server Server{{.Content = Folder}};

    Site() {
        Base::Directory::Create(Folder);
        Base::File::WriteAtomic(Folder + "/bundle", Base::ByteView());
        std::filesystem::resize_file(Folder + "/bundle", DownloadSize);
    }
    ~Site() { Base::Directory::Delete(Folder); }
};

/// The baseline.
inline void DownloadWithCurl(const std::string& url, const std::string& target) {
    FILE* file = std::fopen(target.c_str(), "wb");
    CURL* handle = curl_easy_init();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROXY, "");
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, file);
    curl_easy_perform(handle);
    curl_easy_cleanup(handle);
    std::fclose(file);
}

/// Times `download` in turn with the baseline's plain curl, each fetching the file anew into the target.
inline void MeasureDownload(benchmark::State& state,
                            const std::function<void(const std::string& url, const std::string& target)>& download) {
    const Site site;
    const auto fetch = [&](const auto& how) {
        return [&site, &state, &how] {
            how(site.Server.Url("/bundle"), site.Target);
            if (std::filesystem::file_size(site.Target) != DownloadSize) {
                state.SkipWithError("The download is incomplete.");
            }
            Base::File::Delete(site.Target);
        };
    };
    TimeInTurn(state, fetch(download), fetch(DownloadWithCurl));
}

} // namespace Bench
