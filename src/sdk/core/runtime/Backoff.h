#pragma once

#include <algorithm>

namespace NYX {

/// The waits of a retry that backs off: the first wait, doubled at each try after it, up to the longest, so that a
/// refusal that lasts costs a try a while rather than one each moment.
class Backoff {
public:
    constexpr Backoff(float first, float longest) noexcept : m_First(first), m_Longest(longest), m_Next(first) {}

    /// The wait before the next try; the one after it is twice as long, up to the longest.
    [[nodiscard]] constexpr float Next() noexcept {
        const float wait = m_Next;
        m_Next = std::min(m_Longest, m_Next * 2);
        return wait;
    }
    /// The next wait is the first again.
    constexpr void Reset() noexcept { m_Next = m_First; }

private:
    float m_First;
    float m_Longest;
    float m_Next;
};

} // namespace NYX
