#pragma once

#include "devserver/Server.h"
#include "devserver/services/Analytics.h"
#include "integrations/analytics/KinesisAnalytics.h"
#include "integrations/analytics/SLSAnalytics.h"
#include "support/engine/EngineTest.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace Testing {

/// Whether either analytics uploader has a record on its way, its answer still to come.
[[nodiscard]] inline bool AnalyticsSending() {
    return KVN::KinesisAnalytics::Sending() || KVN::SLSAnalytics::Sending();
}

/// How many answers of the analytics routes `server` holds for its test, to let go later.
[[nodiscard]] inline size_t AnalyticsAnswersHeld(const DevServer::Server& server) {
    return server.Holding(DevServer::Analytics::StreamRoute) + server.Holding(DevServer::Analytics::LogRoute);
}

/// A send runs in real time on the transfer thread, which no tick of the once-per-second updates waits for: on a loaded
/// machine one outlasts any count of ticks, and a record still on its way passes for one never sent again, or a tick
/// that should have sent nothing more proves nothing. So each send under way is let end, by its answer or by its
/// request's own time-out (100 seconds), with the clock standing still, so that no timer of the game's comes due
/// meanwhile. A test that has the server hold an analytics answer, to let it go later, has said that its sends may
/// wait for it: while one is held, nothing waits here.
inline void LetTheAnalyticsSendsEnd(const DevServer::Server& server) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (AnalyticsSending() && AnalyticsAnswersHeld(server) == 0) {
        if (std::chrono::steady_clock::now() > giveUp) {
            ADD_FAILURE() << "An analytics send outlasted its request's own time-out.";
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EngineTest::Step(1, 0.0);
    }
}

} // namespace Testing
