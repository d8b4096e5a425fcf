#include "NetTest.h"

#include <filesystem>
#include <fstream>

namespace Testing {

int NetTest::CountNetworkThreads() {
    int count = 0;
    for (const auto& thread : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string name;
        std::getline(std::ifstream(thread.path() / "comm"), name);
        count += name.starts_with("TCP") || name == "IOCPConn";
    }
    return count;
}

} // namespace Testing
