#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace Testing {

/// For what other threads do, which no frame drives: asks `done` every `poll` until it holds, for `limit` at the
/// most; whether it came to hold.
inline bool Eventually(const std::function<bool()>& done, std::chrono::milliseconds poll = std::chrono::milliseconds(1),
                       std::chrono::seconds limit = std::chrono::minutes(1)) {
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp) {
            return false;
        }
        std::this_thread::sleep_for(poll);
    }
    return true;
}

} // namespace Testing
