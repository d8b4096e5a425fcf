// The requests that a stand-in keeps unanswered while its test holds them, as a service that waits on its player or
// its server does, until the test lets them go one at a time, oldest first:
//
//     HeldAnswers<Java::Object> Checks;                     // in the stand-in's DeviceState
//     if (!Checks.Keep(callback)) { Answer(callback); }     // as a request comes
//     Checks.AnswerOldest([](const Java::Object& callback) { Answer(callback); });
#pragma once

#include <cstddef>
#include <deque>
#include <iterator>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace Simulated {

/// What a stand-in needs of each held request to answer it later (its listener, say). Any thread; the answers run
/// outside the lock, so that one may reach the stand-in again.
template <class Request>
class HeldAnswers {
public:
    /// Holding from the start, or not until Hold.
    explicit HeldAnswers(bool holding = false) : m_Holding(holding) {}

    /// While held, each request that comes is kept; otherwise it is answered at once by whoever gave it.
    void Hold(bool hold) {
        const std::lock_guard lock(m_Mutex);
        m_Holding = hold;
    }
    /// Keeps the request when requests are held now; false when its giver answers it itself.
    [[nodiscard]] bool Keep(Request request) {
        const std::lock_guard lock(m_Mutex);
        if (m_Holding) {
            m_Kept.push_back(std::move(request));
        }
        return m_Holding;
    }
    [[nodiscard]] size_t Count() const {
        const std::lock_guard lock(m_Mutex);
        return m_Kept.size();
    }
    /// Answers the oldest request kept with `answer`; false when none is kept.
    template <class Answer>
    bool AnswerOldest(Answer&& answer) {
        std::optional<Request> oldest;
        {
            const std::lock_guard lock(m_Mutex);
            if (m_Kept.empty()) {
                return false;
            }
            oldest = std::move(m_Kept.front());
            m_Kept.pop_front();
        }
        std::forward<Answer>(answer)(*oldest);
        return true;
    }
    /// Holds no more, and hands back every request kept, oldest first.
    [[nodiscard]] std::vector<Request> Release() {
        const std::lock_guard lock(m_Mutex);
        m_Holding = false;
        std::vector<Request> kept(std::make_move_iterator(m_Kept.begin()), std::make_move_iterator(m_Kept.end()));
        m_Kept.clear();
        return kept;
    }

private:
    mutable std::mutex m_Mutex;
    bool m_Holding = false;
    std::deque<Request> m_Kept;
};

} // namespace Simulated
