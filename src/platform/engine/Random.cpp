/*
 * Draws all numbers from one Mersenne Twister, seeded from the system's random device until Seed
 * replaces its state, with a mutex held around each draw and reseeding.
 */
#include "platform/engine/Random.h"

#include "base/Immortal.h"

#include <mutex>
#include <random>

namespace Engine {
namespace {

struct State {
    std::mutex Mutex;
    std::mt19937 Generator{std::random_device()()};
};

State& Get() {
    static Base::Immortal<State> s_State;
    return *s_State;
}

template <class Distribution>
auto Draw(Distribution distribution) {
    const std::lock_guard lock(Get().Mutex);
    return distribution(Get().Generator);
}

} // namespace

void Random::Seed(uint32_t seed) {
    const std::lock_guard lock(Get().Mutex);
    Get().Generator.seed(seed);
}

float Random::Value() {
    return Draw(std::uniform_real_distribution<float>());
}

float Random::Range(float min, float max) {
    return min + (max - min) * Value();
}

int32_t Random::Range(int32_t min, int32_t max) {
    using Uniform = std::uniform_int_distribution<int32_t>;
    if (min == max) {
        return min;
    }
    // Reversed limits also include `min` and exclude `max`: Range(2, 5) gives 2 to 4, Range(5, 2)
    // gives 3 to 5.
    return Draw(min < max ? Uniform(min, max - 1) : Uniform(max + 1, min));
}

} // namespace Engine
