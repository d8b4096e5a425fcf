// The driver of a fuzz target in a build without libFuzzer: runs the target once on an empty input and once on each
// file named, or found below a folder named, as `-runs=0` does. A crash, a leak or a sanitizer's report ends the
// process as a failure; flags (`-name=value`) are taken and ignored, so that the same command line serves both builds.
#include <sanitizer/common_interface_defs.h>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

/// The input being run, named when the process dies of it.
std::string g_Current = "the empty input";

void NameTheInput() {
    std::fprintf(stderr, "\n== The input that failed: %s\n", g_Current.c_str());
}

void NameTheInputAndAbort(int signal) {
    NameTheInput();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void Run(const std::vector<char>& input) {
    // A copy of its own, so that a read past the end is caught even where the vector's capacity is larger.
    const auto copy = std::make_unique<uint8_t[]>(input.size());
    std::copy(input.begin(), input.end(), copy.get());
    LLVMFuzzerTestOneInput(copy.get(), input.size());
}

void RunFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "Cannot read %s\n", path.c_str());
        std::exit(2);
    }
    g_Current = path.string();
    Run(std::vector<char>(std::istreambuf_iterator<char>(file), {}));
}

} // namespace

int main(int argc, char** argv) {
    __sanitizer_set_death_callback(NameTheInput);
    std::signal(SIGABRT, NameTheInputAndAbort);
    Run({});
    size_t count = 1;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path named = argv[i];
        if (named.string().starts_with('-')) {
            continue;
        }
        std::vector<std::filesystem::path> files;
        if (std::filesystem::is_directory(named)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(named)) {
                if (entry.is_regular_file()) {
                    files.push_back(entry.path());
                }
            }
            std::ranges::sort(files);
        } else {
            files.push_back(named);
        }
        for (const auto& path : files) {
            RunFile(path);
            ++count;
        }
    }
    std::printf("Replayed %zu inputs\n", count);
    return 0;
}
