// The SDK's account day against the services (a login with a character, a refresh, the character set again, a
// purchase at the store, a mail's attachment claimed, a bind), and two sweeps over it.
//
// Every answer of the day, held across every event that ends or changes the session: the day runs once with nothing
// held, and every route that it asked, the purchase's order, payment report and verification and the mail box's among
// them, as the services' own log names them, is a row. For each row and each event (a logout, another account's login,
// a switch of account, a bind of another identity) the day runs again with that route's first answer made and held on
// its way back; the event is made while it is held, and the answer, made from the state before the event, then let go.
// The session, its tokens, the stored refresh token, the character, the remembered channel login, the bindings and the
// claim must then equal those of the day in which the held step answered before the event, or of the day in which it
// was never asked; every purchase the store charged is granted by the pay service or kept on the device for the next
// start; and the game hears no success for a session that has gone. scripts/soak --sweep late runs every case
// (KVN_SWEEP_SAMPLE=0) or one (KVN_SWEEP_CASE=route:event); the suite runs a sample chosen by KVN_SOAK_SEED.
//
// Every file the day keeps, damaged in every way: see KeptFilesDaySweepTest.cpp.
#include "AccountDay.h"

#include "support/main/Soak.h"

#include <cstdlib>
#include <iostream>
#include <map>
#include <random>

namespace NYX {
namespace {

class LateAnswerSweep : public AccountDay {};

/// The routes that the day asks, by the services' own log, each with the step that first asked it.
struct Route {
    std::string Path;
    int Step;
};

TEST_F(LateAnswerSweep, NoAnswerHeldAcrossAnEventGivesTheSessionBackOrToAnotherAccount) {
    Services().SetSwitch("disable_gplay_account_sync_resolve", true);
    ASSERT_TRUE(StartSdk().Success);
    Server().Serve("*/heartbeat", DevServer::Response::Json(R"({"success":true,"server_time_now_unix":5000})"));
    int run = 0;
    // The day once with nothing held, step by step, to learn its routes.
    Begin();
    std::vector<Route> routes;
    {
        const auto steps = Day(++run);
        for (int at = 0; at < static_cast<int>(steps.size()); ++at) {
            const size_t before = Server().Requests().size();
            const auto answer = std::make_shared<std::optional<bool>>();
            steps[at].second([answer](bool success) { *answer = success; });
            ASSERT_TRUE(StepUntil([&] { return answer->has_value(); }, 120)) << steps[at].first;
            ASSERT_TRUE(**answer) << steps[at].first << " failed with nothing held.";
            Settle();
            const std::vector<DevServer::Request> asked = Server().Requests();
            for (size_t index = before; index < asked.size(); ++index) {
                if (std::ranges::none_of(routes, [&](const Route& known) { return known.Path == asked[index].Path; })) {
                    routes.push_back({asked[index].Path, at});
                }
            }
        }
    }
    ASSERT_FALSE(routes.empty());

    std::vector<std::pair<std::string, Event>> cases;
    for (const Route& route : routes) {
        for (const Event event : Events) {
            cases.emplace_back(route.Path, event);
        }
    }
    const char* only = std::getenv("KVN_SWEEP_CASE");
    if (only && *only) {
        const std::string wanted(only);
        std::erase_if(cases, [&](const auto& test) { return test.first + ":" + NameOf(test.second) != wanted; });
        ASSERT_FALSE(cases.empty()) << "The day asks no such route, or there is no such event: " << wanted;
    } else if (const int sample = Testing::SoakNumber("KVN_SWEEP_SAMPLE", 6);
               sample > 0 && sample < static_cast<int>(cases.size())) {
        std::mt19937 random(static_cast<uint32_t>(Testing::SoakNumber("KVN_SOAK_SEED", 1)));
        std::ranges::shuffle(cases, random);
        cases.resize(static_cast<size_t>(sample));
    }

    // The days in which nothing came late: the held step answered before the event, or was never asked.
    std::map<std::tuple<int, Event, bool>, Outcome> references;
    const auto reference = [&](int step, Event event, bool withStep) {
        const auto key = std::make_tuple(step, event, withStep);
        if (!references.contains(key)) {
            const int thisRun = ++run;
            references[key] = RunDay(thisRun, std::nullopt, event, withStep ? step : step - 1).Left;
        }
        return references[key];
    };

    std::map<std::string, std::map<std::string, std::string>> table;
    int failed = 0;
    for (const auto& [path, event] : cases) {
        const int thisRun = ++run;
        const DayRun late = RunDay(thisRun, path, event, -1);
        std::string broke;
        if (late.HeldAt < 0) {
            table[path][NameOf(event)] = "not met";
            continue;
        }
        const Outcome answered = reference(late.HeldAt, event, true);
        const Outcome never = reference(late.HeldAt, event, false);
        if (!late.Left.SessionEquals(answered) && !late.Left.SessionEquals(never)) {
            broke = "left " + late.Left.Text() + "; with nothing late: " + answered.Text() + " or " + never.Text();
        } else if (EndsTheSession(event) && late.SucceededAfterTheEvent) {
            broke = "the game heard a success for a session that had gone";
        } else if (EndsTheSession(event) && late.CharacterLoginsAfterTheEvent > 0) {
            broke = "the game heard a character login for a session that had gone";
        } else if (late.Left.Granted + late.Left.Kept != late.Left.Charged) {
            broke = fmt::format("the store charged {} purchases; the pay service granted {} and the device keeps {}",
                                late.Left.Charged, late.Left.Granted, late.Left.Kept);
        } else if (late.Left.EventBound != "unlinked" && late.Left.EventBound != answered.EventBound) {
            broke = "the event's identity was linked to " + late.Left.EventBound;
        }
        table[path][NameOf(event)] = broke.empty() ? "held" : "FAILED";
        if (!broke.empty()) {
            ++failed;
            ADD_FAILURE() << "broke: " << path << ":" << NameOf(event) << ": " << broke;
            std::cout << "broke: " << path << ":" << NameOf(event) << ": " << broke << "\n";
        }
    }

    std::cout << fmt::format("Late answers: {} routes of the day, {} cases\n", routes.size(), cases.size());
    std::string header = fmt::format("{:<48}", "route");
    for (const Event event : Events) {
        header += fmt::format(" {:<14}", NameOf(event));
    }
    std::cout << header << "\n";
    for (const Route& route : routes) {
        std::string row = fmt::format("{:<48}", route.Path);
        for (const Event event : Events) {
            const auto& cells = table[route.Path];
            const auto cell = cells.find(NameOf(event));
            row += fmt::format(" {:<14}", cell == cells.end() ? "-" : cell->second);
        }
        std::cout << row << "\n";
    }
    std::cout << fmt::format("Late answers: {} of {} cases held every invariant.\n", cases.size() - failed,
                             cases.size());
}

} // namespace
} // namespace NYX
