#pragma once

#include "platform/engine/Curve.h"
#include "platform/engine/Math.h"
#include "platform/engine/assets/Asset.h"

#include <memory>
#include <vector>

namespace KVN {

/// Which way something faces while it follows a track.
enum class TrackDirectionType { Fixed, Tangent, Target };

/// A movement from a start to an end: one curve turns time into progress, and three turn progress into an offset.
class TrackInfo final : public Engine::DataAsset {
public:
    TrackInfo() = default;
    /// Takes over only the duration and the three move curves.
    explicit TrackInfo(const TrackInfo& source);

    /// Shared with the random tracks made from this one.
    std::shared_ptr<Engine::Curve> RouteCurve = std::make_shared<Engine::Curve>(Engine::Curve::EaseInOut(0, 0, 1, 1));
    Engine::Curve XMoveCurve = Engine::Curve::EaseInOut(0, 0, 1, 0);
    Engine::Curve YMoveCurve = XMoveCurve;
    Engine::Curve ZMoveCurve = XMoveCurve;
    /// The axes on which a random evaluation uses the randomised curve.
    bool randomOffsetX = false;
    bool randomOffsetY = false;
    bool randomOffsetZ = false;
    /// For each key of the move curve, how far its value may stray either way.
    std::vector<float> frameRandomOffsetX;
    std::vector<float> frameRandomOffsetY;
    std::vector<float> frameRandomOffsetZ;
    /// Drawn anew on loading and by each update.
    Engine::Curve xMoveCurveWithOffset = XMoveCurve;
    Engine::Curve yMoveCurveWithOffset = XMoveCurve;
    Engine::Curve zMoveCurveWithOffset = XMoveCurve;
    /// In seconds, for callers; evaluation takes a fraction of it.
    float TrackTime = 1;

    /// A randomised copy. An offset list that is too short, but not empty, is filled up with zeros.
    [[nodiscard]] static Engine::Curve AddRandomOffsetToKeyFrame(const Engine::Curve& curve,
                                                                 std::vector<float>& frameOffset);
    /// A new track whose randomness is drawn once, now. The caller destroys it.
    [[nodiscard]] Engine::Ref<TrackInfo> GetRandomTrack();

    /// These do nothing for an axis without offsets.
    static void UpdateMoveCurveWithOffset(const Engine::Curve& curve, Engine::Curve& curveWithOffset,
                                          std::vector<float>& frameOffset);
    void UpdateXMoveCurveWithOffset();
    void UpdateYMoveCurveWithOffset();
    void UpdateZMoveCurveWithOffset();
    void UpdateMoveCurvesWithOffset();

    /// The offset alone.
    [[nodiscard]] Engine::Vector3 Evaluate(float timePercent) const;
    [[nodiscard]] Engine::Vector3 Evaluate(float timePercent, Engine::Vector3 start, Engine::Vector3 end) const;
    /// With `randomOffset`, every call draws new offsets.
    [[nodiscard]] Engine::Vector3 Evaluate(float timePercent, Engine::Vector3 start, Engine::Vector3 end,
                                           bool randomOffset);

    void OnAfterDeserialize();
    static void RegisterType();

private:
    [[nodiscard]] float Progress(float timePercent) const;
    [[nodiscard]] Engine::Vector3 Offset(float progress, bool random) const;
};

} // namespace KVN
