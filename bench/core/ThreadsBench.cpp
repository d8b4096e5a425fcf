#include "base/async/Threads.h"
#include "support/Bench.h"

#include <array>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include <openssl/rand.h>

namespace KVN {
namespace {

constexpr int Rounds = 200;

// A thread that waits for one job at a time and runs dry after each, as a pool's worker does between bursts of work;
// with `release` set it lets go of the crypto library's state for the thread each time, as the pool's worker does.
class DryingWorker {
public:
    explicit DryingWorker(bool release) : m_Release(release), m_Thread([this] { Work(); }) {}
    DryingWorker(const DryingWorker&) = delete;
    DryingWorker& operator=(const DryingWorker&) = delete;
    ~DryingWorker() {
        {
            const std::lock_guard lock(m_Mutex);
            m_Stopping = true;
        }
        m_Changed.notify_all();
        m_Thread.join();
    }

    // Hands the thread the job and waits until it has run dry again.
    void Round(const std::function<void()>& job) {
        std::unique_lock lock(m_Mutex);
        m_Job = &job;
        m_Changed.notify_all();
        m_Changed.wait(lock, [this] { return m_Job == nullptr; });
    }

private:
    void Work() {
        std::unique_lock lock(m_Mutex);
        for (;;) {
            m_Changed.wait(lock, [this] { return m_Job != nullptr || m_Stopping; });
            if (m_Stopping) {
                return;
            }
            lock.unlock();
            (*m_Job)();
            if (m_Release) {
                Base::ReleaseThreadState();
            }
            lock.lock();
            m_Job = nullptr;
            m_Changed.notify_all();
        }
    }

    const bool m_Release;
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    const std::function<void()>* m_Job = nullptr;
    bool m_Stopping = false;
    std::thread m_Thread;
};

void DrawRandom() {
    std::array<unsigned char, 16> bytes{};
    benchmark::DoNotOptimize(RAND_bytes(bytes.data(), bytes.size()));
}

// Each of `Rounds` rounds wakes a worker with one job and waits for it to run dry, against the same rounds on a worker
// of the same loop that keeps the library's state: one thread each.
void Measure(benchmark::State& state, const std::function<void()>& job) {
    DrawRandom();
    DryingWorker released(true);
    DryingWorker kept(false);
    Bench::TimeInTurn(state, Bench::Batch(Rounds, [&] { released.Round(job); }),
                      Bench::Batch(Rounds, [&] { kept.Round(job); }));
}

// The job draws random bytes, so a worker that let go of its state makes its random generators again in each round.
void DrySpellAfterARandomDraw(benchmark::State& state) {
    Measure(state, DrawRandom);
}
BENCHMARK(DrySpellAfterARandomDraw)->UseManualTime();

// The job does not use the library: what the release costs a worker whose jobs never do.
void DrySpellAfterWorkWithoutTheLibrary(benchmark::State& state) {
    Measure(state, [] { benchmark::ClobberMemory(); });
}
BENCHMARK(DrySpellAfterWorkWithoutTheLibrary)->UseManualTime();

// The release and the remaking of a thread's random generators alone, on one thread with no wake between: a draw
// after a release against a draw alone.
void RandomDrawAfterARelease(benchmark::State& state) {
    DrawRandom();
    Bench::TimeInTurn(state,
                      Bench::Batch(Rounds,
                                   [] {
                                       Base::ReleaseThreadState();
                                       DrawRandom();
                                   }),
                      Bench::Batch(Rounds, DrawRandom));
}
BENCHMARK(RandomDrawAfterARelease)->UseManualTime();

} // namespace
} // namespace KVN
