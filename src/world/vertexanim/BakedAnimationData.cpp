/*
 * Looks up and checks baked animation data, and describes its types to the reflection system. The
 * two queries only read the asset: one gathers the material entries that belong to a clip, the
 * other explains in words why a state's speed can't be used. The RegisterType functions tie a text
 * name to each listed member, with the small records registered ahead of the asset that contains
 * them. The queries work on the same members that are registered here.
 */
#include "world/vertexanim/BakedAnimationData.h"

#include "base/reflect/Class.h"

#include <fmt/format.h>

#include <cmath>
#include <unordered_map>

namespace VertexAnimation {

// Entries carry no clip number; the clip follows from how often the renderer's name has already
// occurred, so the array order matters. The pointers refer into materialInfos and hold only as
// long as that vector is not changed.
std::vector<const MaterialInfo*> BakedAnimationData::MaterialInfosOfClip(int32_t clip) const {
    std::vector<const MaterialInfo*> entries;
    std::unordered_map<std::string, int32_t> seen;
    for (const MaterialInfo& info : materialInfos) {
        // The count starts at 0 for a new name and is compared before it is raised. With the names
        // A, B, A, B and clip 1, the third and fourth entries are returned. A renderer with too
        // few entries is left out, so the result can be shorter than the number of renderers, and
        // a negative clip gives an empty list.
        if (seen[info.meshRendererName]++ == clip) {
            entries.push_back(&info);
        }
    }
    return entries;
}

std::string BakedAnimationData::SpeedFault(const AnimationStateInfo& state) const {
    // A state without a speed record also yields the empty text, so an empty result does not prove
    // that speedInfo is present. Callers that read it must test for it themselves.
    if (!state.speedInfo) {
        return {};
    }
    const AnimationSpeedInfo& speed = *state.speedInfo;
    if (!std::isfinite(speed.speed)) {
        // The text is a clause without a subject, such as "its speed is inf", ready to follow the
        // name of the state.
        return fmt::format("its speed is {}", speed.speed);
    }
    for (const AnimationParameterInfo& parameter : parameterInfo) {
        // The parameter matters only while speedParameterActive is set; otherwise its default may
        // be anything. A name that matches no parameter is not reported. The search goes on past a
        // finite match, so with duplicate names the first one whose default is not finite is
        // reported.
        if (speed.speedParameterActive && parameter.name == speed.speedParameter &&
            !std::isfinite(parameter.defaultFloat)) {
            return fmt::format("its speed parameter '{}' starts at {}", parameter.name, parameter.defaultFloat);
        }
    }
    return {};
}

void BakedAnimationData::RegisterType() {
    // The registered names are separate strings, so renaming a member does not change them, and a
    // new member stays unknown to reflection until it gets its own line here.
    Reflect::Class<MaterialInfo>("VertexAnimation.MaterialInfo")
        .Field("meshRendererName", &MaterialInfo::meshRendererName)
        .Field("boundMin", &MaterialInfo::boundMin)
        .Field("boundRange", &MaterialInfo::boundRange)
        .Field("sampleOffset", &MaterialInfo::sampleOffset)
        .Field("endFrameRatio", &MaterialInfo::endFrameRatio);
    Reflect::Class<AnimationInfo>("VertexAnimation.AnimationInfo")
        .Field("clipGuid", &AnimationInfo::clipGuid)
        .Field("clipName", &AnimationInfo::clipName)
        .Field("lengthInSeconds", &AnimationInfo::lengthInSeconds)
        .Field("loop", &AnimationInfo::loop)
        .Field("totalFrames", &AnimationInfo::totalFrames)
        .Field("cpuDrivenAnimStartOffset", &AnimationInfo::cpuDrivenAnimStartOffset);
    // The mode is registered as the plain int32_t it is stored as, so a number outside
    // TransitionConditionMode can be held as well; code that uses it has to handle that case.
    Reflect::Class<AnimationTransitionConditionInfo>("VertexAnimation.AnimationTransitionConditionInfo")
        .Field("mode", &AnimationTransitionConditionInfo::mode)
        .Field("parameter", &AnimationTransitionConditionInfo::parameter)
        .Field("threshold", &AnimationTransitionConditionInfo::threshold);
    Reflect::Class<AnimationTransitionInfo>("VertexAnimation.AnimationTransitionInfo")
        .Field("fromStateName", &AnimationTransitionInfo::fromStateName)
        .Field("toStateName", &AnimationTransitionInfo::toStateName)
        .Field("conditions", &AnimationTransitionInfo::conditions)
        .Field("hasExitTime", &AnimationTransitionInfo::hasExitTime)
        .Field("fixedDuration", &AnimationTransitionInfo::fixedDuration)
        .Field("exitTime", &AnimationTransitionInfo::exitTime)
        .Field("transitionDuration", &AnimationTransitionInfo::transitionDuration)
        .Field("transitionOffset", &AnimationTransitionInfo::transitionOffset);
    Reflect::Class<AnimationSpeedInfo>("VertexAnimation.AnimationSpeedInfo")
        .Field("speed", &AnimationSpeedInfo::speed)
        .Field("speedParameter", &AnimationSpeedInfo::speedParameter)
        .Field("speedParameterActive", &AnimationSpeedInfo::speedParameterActive);
    Reflect::Class<AnimationEventInfo>("VertexAnimation.AnimationEventInfo")
        .Field("functionName", &AnimationEventInfo::functionName)
        .Field("stringParameter", &AnimationEventInfo::stringParameter)
        .Field("floatParameter", &AnimationEventInfo::floatParameter)
        .Field("intParameter", &AnimationEventInfo::intParameter)
        .Field("time", &AnimationEventInfo::time);
    // This record holds transitions, events and the speed, whose types are all registered above
    // it.
    Reflect::Class<AnimationStateInfo>("VertexAnimation.AnimationStateInfo")
        .Field("stateName", &AnimationStateInfo::stateName)
        .Field("animationIndex", &AnimationStateInfo::animationIndex)
        .Field("transitions", &AnimationStateInfo::transitions)
        .Field("events", &AnimationStateInfo::events)
        .Field("speedInfo", &AnimationStateInfo::speedInfo);
    Reflect::Class<AnimationParameterInfo>("VertexAnimation.AnimationParameterInfo")
        .Field("name", &AnimationParameterInfo::name)
        .Field("nameHash", &AnimationParameterInfo::nameHash)
        .Field("type", &AnimationParameterInfo::type)
        .Field("defaultFloat", &AnimationParameterInfo::defaultFloat)
        .Field("defaultInt", &AnimationParameterInfo::defaultInt)
        .Field("defaultBool", &AnimationParameterInfo::defaultBool);
    Reflect::Class<BakedAnimationData>("VertexAnimation.BakedAnimationData")
        .Base<Engine::DataAsset>()
        .Field("prefabName", &BakedAnimationData::prefabName)
        .Field("cpuDrivenCustomBoneTranslations", &BakedAnimationData::cpuDrivenCustomBoneTranslations)
        .Field("cpuDrivenCustomBoneRotations", &BakedAnimationData::cpuDrivenCustomBoneRotations)
        .Field("cpuDrivenCustomBoneScalings", &BakedAnimationData::cpuDrivenCustomBoneScalings)
        .Field("cpuDrivenCustomBoneNames", &BakedAnimationData::cpuDrivenCustomBoneNames)
        .Field("materialInfos", &BakedAnimationData::materialInfos)
        .Field("animationInfo", &BakedAnimationData::animationInfo)
        .Field("animationStateInfo", &BakedAnimationData::animationStateInfo)
        .Field("parameterInfo", &BakedAnimationData::parameterInfo);
}

void RendererTag::RegisterType() {
    Reflect::Class<RendererTag>("VertexAnimation.RendererTag").Base<Engine::Component>();
}

} // namespace VertexAnimation

// The class stands outside the namespace, and its registered name accordingly has no prefix.
void RendererLayer::RegisterType() {
    Reflect::Class<RendererLayer>("RendererLayer").Base<Engine::Component>();
}
