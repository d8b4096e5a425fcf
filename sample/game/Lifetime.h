#pragma once

#include <memory>
#include <utility>

namespace Sample {

/// What an object's SDK callbacks hold of it: a request may answer after the game has left the state that made it,
/// and the answer must then find nothing to change.
class Lifetime {
public:
    Lifetime() = default;
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;

    /// `answer` as an SDK callback that does nothing once this is gone.
    template <class F>
    [[nodiscard]] auto Guard(F answer) const {
        return [alive = std::weak_ptr<const bool>(m_Alive), answer = std::move(answer)](auto&&... args) {
            if (!alive.expired()) {
                answer(std::forward<decltype(args)>(args)...);
            }
        };
    }

private:
    std::shared_ptr<const bool> m_Alive = std::make_shared<const bool>(true);
};

} // namespace Sample
