/*
 * Evaluates a track in two steps: Progress turns the fraction of time into a clamped progress, and
 * Offset reads the three move curves at that progress, not at the time. The caller's start and end
 * are blended by the same progress and the offset is added. Randomised curves are always drawn
 * from the plain ones, so repeated draws do not add up. The offset lists decide which curves get
 * randomised, while the randomOffset flags decide only which curve Offset reads.
 */
#include "core/tracks/TrackInfo.h"

#include "base/reflect/Class.h"
#include "platform/engine/Random.h"

namespace KVN {

using Engine::Curve;
using Engine::Vector3;

TrackInfo::TrackInfo(const TrackInfo& source)
    : XMoveCurve(source.XMoveCurve), YMoveCurve(source.YMoveCurve), ZMoveCurve(source.ZMoveCurve),
      TrackTime(source.TrackTime) {
    // The offset lists are still empty here, so this copies each move curve unchanged. Without it,
    // the Y and Z curves with offset would keep their default, a copy of the X curve.
    OnAfterDeserialize();
}

Curve TrackInfo::AddRandomOffsetToKeyFrame(const Curve& curve, std::vector<float>& frameOffset) {
    if (frameOffset.empty()) {
        return curve;
    }
    std::vector<Engine::Keyframe> keys = curve.Keys();
    // Grows the caller's own list and never shrinks it: for four keys, {0.5, 0.2} becomes {0.5,
    // 0.2, 0, 0}, and the last two keys keep their values.
    frameOffset.resize(std::max(frameOffset.size(), keys.size()));
    for (size_t i = 0; i < keys.size(); ++i) {
        // Only the value moves, not the key's time. A value of 1 with an offset of 0.5 ends up
        // between 0.5 and 1.5.
        keys[i].Value += Engine::Random::Range(-frameOffset[i], frameOffset[i]);
    }
    return Curve(std::move(keys));
}

Engine::Ref<TrackInfo> TrackInfo::GetRandomTrack() {
    const auto track = Engine::Create<TrackInfo>();
    // Copies the pointer, not the curve. The flags and offset lists are not passed on, so the new
    // track has its randomness in its plain move curves and later updates leave it alone.
    track->RouteCurve = RouteCurve;
    track->XMoveCurve = AddRandomOffsetToKeyFrame(XMoveCurve, frameRandomOffsetX);
    track->YMoveCurve = AddRandomOffsetToKeyFrame(YMoveCurve, frameRandomOffsetY);
    track->ZMoveCurve = AddRandomOffsetToKeyFrame(ZMoveCurve, frameRandomOffsetZ);
    track->TrackTime = TrackTime;
    return track;
}

void TrackInfo::UpdateMoveCurveWithOffset(const Curve& curve, Curve& curveWithOffset, std::vector<float>& frameOffset) {
    // Without this test an empty list would overwrite the target with the plain curve.
    if (!frameOffset.empty()) {
        curveWithOffset = AddRandomOffsetToKeyFrame(curve, frameOffset);
    }
}

void TrackInfo::UpdateXMoveCurveWithOffset() {
    UpdateMoveCurveWithOffset(XMoveCurve, xMoveCurveWithOffset, frameRandomOffsetX);
}

void TrackInfo::UpdateYMoveCurveWithOffset() {
    UpdateMoveCurveWithOffset(YMoveCurve, yMoveCurveWithOffset, frameRandomOffsetY);
}

void TrackInfo::UpdateZMoveCurveWithOffset() {
    UpdateMoveCurveWithOffset(ZMoveCurve, zMoveCurveWithOffset, frameRandomOffsetZ);
}

void TrackInfo::UpdateMoveCurvesWithOffset() {
    UpdateXMoveCurveWithOffset();
    UpdateYMoveCurveWithOffset();
    UpdateZMoveCurveWithOffset();
}

Vector3 TrackInfo::Evaluate(float timePercent) const {
    return Offset(Progress(timePercent), false);
}

Vector3 TrackInfo::Evaluate(float timePercent, Vector3 start, Vector3 end) const {
    const float progress = Progress(timePercent);
    // With a start of (0, 0, 0), an end of (10, 0, 0), a progress of 0.5 and a Y offset of 2, the
    // result is (5, 2, 0).
    return Engine::Math::Lerp(start, end, progress) + Offset(progress, false);
}

Vector3 TrackInfo::Evaluate(float timePercent, Vector3 start, Vector3 end, bool randomOffset) {
    const float progress = Progress(timePercent);
    if (randomOffset) {
        UpdateMoveCurvesWithOffset();
    }
    return Engine::Math::Lerp(start, end, progress) + Offset(progress, randomOffset);
}

float TrackInfo::Progress(float timePercent) const {
    if (!RouteCurve) {
        throw Base::NullReferenceException("The track has no route curve.");
    }
    // The inner clamp holds the time within the track; the outer one cuts a route curve that
    // overshoots, so 1.2 counts as 1.
    return Engine::Math::Clamp01(RouteCurve->Evaluate(Engine::Math::Clamp01(timePercent)));
}

Vector3 TrackInfo::Offset(float progress, bool random) const {
    return {(random && randomOffsetX ? xMoveCurveWithOffset : XMoveCurve).Evaluate(progress),
            (random && randomOffsetY ? yMoveCurveWithOffset : YMoveCurve).Evaluate(progress),
            (random && randomOffsetZ ? zMoveCurveWithOffset : ZMoveCurve).Evaluate(progress)};
}

void TrackInfo::OnAfterDeserialize() {
    // Assigns even when an axis has no offsets, unlike the update methods, so that the loaded
    // curve replaces the default one.
    xMoveCurveWithOffset = AddRandomOffsetToKeyFrame(XMoveCurve, frameRandomOffsetX);
    yMoveCurveWithOffset = AddRandomOffsetToKeyFrame(YMoveCurve, frameRandomOffsetY);
    zMoveCurveWithOffset = AddRandomOffsetToKeyFrame(ZMoveCurve, frameRandomOffsetZ);
}

void TrackInfo::RegisterType() {
    Reflect::Enum<TrackDirectionType>().Values({"Fixed", "Tangent", "Target"});
    // The curves with offset are not registered, since OnAfterDeserialize derives them from the
    // fields that are. Setting RouteCurve makes a new curve object, so tracks that shared the old
    // one keep it.
    Reflect::Class<TrackInfo>()
        .Base<Engine::DataAsset>()
        .StoredProperty(
            "RouteCurve", [](TrackInfo& track) { return track.RouteCurve ? *track.RouteCurve : Curve(); },
            [](TrackInfo& track, Curve curve) { track.RouteCurve = std::make_shared<Curve>(std::move(curve)); })
        .Field("XMoveCurve", &TrackInfo::XMoveCurve)
        .Field("YMoveCurve", &TrackInfo::YMoveCurve)
        .Field("ZMoveCurve", &TrackInfo::ZMoveCurve)
        .Field("randomOffsetX", &TrackInfo::randomOffsetX)
        .Field("randomOffsetY", &TrackInfo::randomOffsetY)
        .Field("randomOffsetZ", &TrackInfo::randomOffsetZ)
        .Field("frameRandomOffsetX", &TrackInfo::frameRandomOffsetX)
        .Field("frameRandomOffsetY", &TrackInfo::frameRandomOffsetY)
        .Field("frameRandomOffsetZ", &TrackInfo::frameRandomOffsetZ)
        .Field("TrackTime", &TrackInfo::TrackTime);
}

} // namespace KVN
