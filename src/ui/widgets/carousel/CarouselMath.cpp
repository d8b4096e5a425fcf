/*
 * Supplies the angle arithmetic and the easing curves for the carousel. EasingOf turns a Method
 * into a plain function from a progress ratio to an eased ratio, picking a single curve or two
 * curves joined by easeCombined. Nothing here holds state, so the functions can be called in any
 * order.
 */
#include "ui/widgets/carousel/CarouselMath.h"

#include "platform/ui/tween/Ease.h"

#include <cmath>

namespace KVN::UI::Carousel {
namespace {

using Engine::Ease;
using Engine::Math::Pi;

constexpr float ElasticPeriod = 0.3f;
constexpr float ElasticShift = ElasticPeriod / 4;

// Binds the shape at compile time, which leaves a function of the ratio alone that can serve as a
// callback and as a template argument of easeCombined.
template <Ease Shape>
float Standard(float ratio) {
    return Engine::Eased(Shape, ratio);
}

constexpr auto linear = Standard<Ease::Linear>;
constexpr auto easeIn = Standard<Ease::InCubic>;
constexpr auto easeOut = Standard<Ease::OutCubic>;
constexpr auto easeInBack = Standard<Ease::InBack>;
constexpr auto easeOutBack = Standard<Ease::OutBack>;

float easeInElastic(float ratio) {
    // The formula misses 0 slightly: at ratio 0 it gives about -0.0005, so the ends are returned
    // as they are.
    if (ratio == 0 || ratio == 1) {
        return ratio;
    }
    return std::exp2(10 * (ratio - 1)) * std::sin((ratio - 1 - ElasticShift) * (-2 * Pi) / ElasticPeriod);
}

float easeOutElastic(float ratio) {
    // Here the far end is the one that misses: the formula gives about 1.0005 at ratio 1.
    if (ratio == 0 || ratio == 1) {
        return ratio;
    }
    return 1 + std::exp2(-10 * ratio) * std::sin((ratio - ElasticShift) * (2 * Pi) / ElasticPeriod);
}

float easeOutBounce(float ratio) {
    // Four parabolas that meet at height 1. The first rises from 0 and reaches 1 at ratio 1 /
    // 2.75; the second dips to 0.75 at 1.5 / 2.75 and is back at 1 at 2 / 2.75. The last ends on
    // 0.125 squared + 0.984375 = 1.
    constexpr float Span = 2.75f;
    const auto arc = [ratio](float centre, float lowest) {
        const float offset = ratio - centre / Span;
        return Span * Span * offset * offset + lowest;
    };
    if (ratio < 1 / Span) {
        return arc(0, 0);
    }
    if (ratio < 2 / Span) {
        return arc(1.5f, 0.75f);
    }
    return ratio < 2.5 / Span ? arc(2.25f, 0.9375f) : arc(2.625f, 0.984375f);
}

float easeInBounce(float ratio) {
    return 1 - easeOutBounce(1 - ratio);
}

template <ScrollViewPro::UserCallBack Start, ScrollViewPro::UserCallBack End>
float easeCombined(float ratio) {
    // Each half runs a whole curve at double speed and half height. With easeIn first, ratio 0.25
    // gives 0.5 cubed / 2 = 0.0625.
    return ratio < 0.5f ? Start(2 * ratio) / 2 : 0.5f + End(2 * (ratio - 0.5f)) / 2;
}

} // namespace

float mod(float a, float b) noexcept {
    // fmod keeps the sign of a, so -30 with b = 360 stays -30 and is lifted to 330.
    return std::fmod(a, b) + (a < 0 ? b : 0);
}

float deg2rad(float a) noexcept {
    return mod(a, FullTurn) / FullTurn * 2 * Pi;
}

float ArcDegrees(float length, float radius) noexcept {
    return radius == 0 ? 0 : length / radius / Pi * HalfTurn;
}

ScrollViewPro::UserCallBack EasingOf(ScrollViewPro::Method method) noexcept {
    using enum ScrollViewPro::Method;
    switch (method) {
    case EASE_IN:
        return easeIn;
    case EASE_OUT:
        return easeOut;
    case EASE_IN_OUT:
        return easeCombined<easeIn, easeOut>;
    case EASE_OUT_IN:
        return easeCombined<easeOut, easeIn>;
    case EASE_IN_OUT_BACK:
        return easeCombined<easeInBack, easeOutBack>;
    case EASE_OUT_IN_BACK:
        return easeCombined<easeOutBack, easeInBack>;
    case EASE_IN_ELASTIC:
        return easeInElastic;
    case EASE_OUT_ELASTIC:
        return easeOutElastic;
    case EASE_IN_OUT_ELASTIC:
        return easeCombined<easeInElastic, easeOutElastic>;
    case EASE_IN_BOUNCE:
        return easeInBounce;
    case EASE_OUT_BOUNCE:
        return easeOutBounce;
    case EASE_IN_OUT_BOUNCE:
        return easeCombined<easeInBounce, easeOutBounce>;
    case EASE_OUT_IN_BOUNCE:
        return easeCombined<easeOutBounce, easeInBounce>;
    case EASE_IN_TO_OUT_ELASTIC:
        return easeCombined<easeIn, easeOutElastic>;
    default:
        return linear;
    }
}

} // namespace KVN::UI::Carousel
