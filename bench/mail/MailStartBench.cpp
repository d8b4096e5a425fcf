// The device's share of a mail start-up with ten times the baseline's mails; the ratio must stay below 12.
#include "base/io/File.h"
#include "base/text/Format.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/manager/V3SDKManager.h"
#include "sdk/services/mail/MailCacheManager.h"
#include "support/Bench.h"

#include <chrono>
#include <filesystem>
#include <thread>
#include <unordered_set>

#include <unistd.h>

namespace {

using NYX::MailCacheManager;
using NYX::MailData;

constexpr int BaselineMails = 1000;
constexpr int Batch = 100;

/// A player's data folder that goes with the scope.
struct DataFolder {
    const std::string Path = std::filesystem::temp_directory_path() / Base::Format("kvn-mail-bench-{0}", getpid());

    DataFolder() {
        Engine::Log::SetConsoleEnabled(false);
        Engine::Application::Configure({.PersistentDataPath = Path, .TemporaryCachePath = Path});
        NYX::V3SDKManager::Instance().CharacterInfo().CharacterId = "bench";
    }
    ~DataFolder() { Base::Directory::Delete(Path); }
};

void WaitForWrites() {
    while (MailCacheManager::PendingWrites() > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

Base::ValueMap Brief(int64_t id) {
    const Base::ValueMap head{{"from", "sender"}, {"to", "bench"}, {"subject", "subject"}};
    const Base::ValueMap base{{"nmid", id}, {"flags", id % 2}, {"box_id", id % 3}, {"create_time", id}, {"head", head}};
    return {{"brief", "brief"}, {"has_attachment", 0}, {"mail_content_id", id}, {"base", base}};
}

// What the start-up does on the device: the first with none of the server's mails cached stores their briefs batch by
// batch, saving the box table after each; the second finds them all and only compares and selects. Answers the seconds
// of those two, not of the set-up around them.
double StartUpSeconds(const std::vector<int64_t>& server, const std::vector<Base::ValueMap>& briefs) {
    using Clock = std::chrono::steady_clock;
    MailCacheManager::Init();
    MailCacheManager::RemoveBoxMailIDList();
    auto start = Clock::now();
    const std::vector<int64_t> cached = MailCacheManager::LoadAllBoxMailIDList();
    const std::unordered_set<int64_t> held(cached.begin(), cached.end());
    for (size_t first = 0; first < briefs.size(); first += Batch) {
        for (size_t i = first; i < std::min(briefs.size(), first + Batch); ++i) {
            if (!held.contains(server[i])) {
                MailCacheManager::SaveMail(std::make_shared<MailData>(MailData::FromDictionary(&briefs[i])));
            }
        }
        MailCacheManager::SaveBoxMailIDList();
    }
    std::chrono::duration<double> seconds = Clock::now() - start;

    WaitForWrites();
    MailCacheManager::DeInit();
    MailCacheManager::Init();

    start = Clock::now();
    const std::vector<int64_t> again = MailCacheManager::LoadAllBoxMailIDList();
    benchmark::DoNotOptimize(MailCacheManager::GetMailIdsWithNeedUpdateStatus());
    int found = 0;
    for (const int64_t id : server) {
        found += MailCacheManager::GetBoxID(id) != MailCacheManager::BoxIdNotFound;
    }
    benchmark::DoNotOptimize(found);
    benchmark::DoNotOptimize(again);
    seconds += Clock::now() - start;

    MailCacheManager::DeInit();
    return seconds.count();
}

/// The server's mail ids and their briefs.
struct Mails {
    explicit Mails(int count) {
        for (int64_t id = 1; id <= count; ++id) {
            Server.push_back(id);
            Briefs.push_back(Brief(id));
        }
    }
    std::vector<int64_t> Server;
    std::vector<Base::ValueMap> Briefs;
};

// Ten times the mails, against the baseline's count.
void MailStartUp(benchmark::State& state) {
    const DataFolder folder;
    const Mails many(10 * BaselineMails);
    const Mails few(BaselineMails);
    Bench::TimeOwnInTurn(
        state, [&] { return StartUpSeconds(many.Server, many.Briefs); },
        [&] { return StartUpSeconds(few.Server, few.Briefs); });
}
BENCHMARK(MailStartUp)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace
