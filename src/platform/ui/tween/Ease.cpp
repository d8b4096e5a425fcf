/*
 * Turns a share of time into a share of the way. Quad, Cubic and Back are the accelerating shapes,
 * and Out and InOut derive the other curves by mirroring them, so a change to one shape reaches
 * all its variants.
 */
#include "platform/ui/tween/Ease.h"

namespace Engine {
namespace {

using Shape = float (*)(float);

float Quad(float t) {
    return t * t;
}

float Cubic(float t) {
    return t * t * t;
}

float Back(float t) {
    // Swings out by a tenth of the way.
    constexpr float Swing = 1.70158f;
    return t * t * ((Swing + 1) * t - Swing);
}

float Out(Shape shape, float t) {
    return 1 - shape(1 - t);
}

// Each half is the shape at half size, and they meet at 0.5: Quad at 0.75 gives 1 - 0.5 * 0.5 / 2
// = 0.875.
float InOut(Shape shape, float t) {
    return t < 0.5f ? shape(2 * t) / 2 : 1 - shape(2 - 2 * t) / 2;
}

} // namespace

float Eased(Ease ease, float t) noexcept {
    switch (ease) {
    case Ease::Linear:
        break;
    case Ease::InQuad:
        return Quad(t);
    case Ease::OutQuad:
        return Out(Quad, t);
    case Ease::InOutQuad:
        return InOut(Quad, t);
    case Ease::InCubic:
        return Cubic(t);
    case Ease::OutCubic:
        return Out(Cubic, t);
    case Ease::InOutCubic:
        return InOut(Cubic, t);
    case Ease::InBack:
        return Back(t);
    case Ease::OutBack:
        return Out(Back, t);
    case Ease::InOutBack:
        return InOut(Back, t);
    }
    return t;
}

} // namespace Engine
