// The driver of a fuzz target in a build without libFuzzer: runs the target once on an empty input and once on each
// file named, or found below a folder named, as `-runs=0` does. A crash, a leak or a sanitizer's report ends the
// process as a failure and names the input; so does the end of its time (SIGTERM, as `timeout` sends it). Flags
// (`-name=value`) are taken and ignored, so that the same command line serves both builds.
#include <sanitizer/common_interface_defs.h>
#include <sanitizer/lsan_interface.h>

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

/// The input being run, named when the process dies of it. Never destroyed: the leak check at exit runs after the
/// destructors of globals, and names it too.
std::string& Current() {
    static auto* const s_Current = new std::string("the empty input");
    return *s_Current;
}

void NameTheInput() {
    std::fprintf(stderr, "\n== The input that failed: %s\n", Current().c_str());
}

void NameTheInputAndRaise(int signal) {
    NameTheInput();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void Run(const std::vector<char>& input) {
    // A copy of its own, so that a read past the end is caught even where the vector's capacity is larger.
    const auto copy = std::make_unique<uint8_t[]>(input.size());
    std::copy(input.begin(), input.end(), copy.get());
    LLVMFuzzerTestOneInput(copy.get(), input.size());
    // What this input left unreachable is its leak: a check at exit alone would name the last input instead.
    if (__lsan_do_recoverable_leak_check() != 0) {
        NameTheInput();
        std::_Exit(1);
    }
}

void RunFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "Cannot read %s\n", path.c_str());
        std::exit(2);
    }
    Current() = path.string();
    Run(std::vector<char>(std::istreambuf_iterator<char>(file), {}));
}

} // namespace

int main(int argc, char** argv) {
    __sanitizer_set_death_callback(NameTheInput);
    for (const int signal : {SIGABRT, SIGTERM}) {
        std::signal(signal, NameTheInputAndRaise);
    }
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
                // A link to a file is an input (its target is read); a folder's link is not gone into. scripts/fuzz
                // counts a corpus's files alike, to hold this count to it.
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
