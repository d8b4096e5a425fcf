/*
 * Decides whether an animation state transition may be taken, and holds the small helpers and type
 * registrations that go with the animation components. Match walks a transition's conditions,
 * finds the live parameter for each by its id and passes both to Test, which chooses the
 * comparison by the parameter's type. Testing is not free of side effects: a trigger is cleared
 * when it is read, so the order of the checks matters.
 */
#include "world/vertexanim/Components.h"

#include "base/reflect/Class.h"
#include "platform/engine/Math.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"

#include <unordered_map>

namespace EcsVertexAnimation {

namespace {

using Mode = VertexAnimation::TransitionConditionMode;
using Kind = VertexAnimation::AnimationParameterType;

// Greater and Less are strict: 0.5 against a threshold of 0.5 satisfies neither. Equality allows a
// small tolerance, since the values are floats. If, IfNot and unknown modes have no meaning for a
// number and yield false.
bool Compare(int32_t mode, float value, float threshold) noexcept {
    switch (Mode(mode)) {
    case Mode::Greater:
        return value > threshold;
    case Mode::Less:
        return value < threshold;
    case Mode::Equals:
        return Engine::Math::Approximately(value, threshold);
    case Mode::NotEqual:
        return !Engine::Math::Approximately(value, threshold);
    default:
        return false;
    }
}

bool Test(const AnimationStateCondition& condition, DataParameterInfoElement& parameter) noexcept {
    switch (Kind(parameter.type)) {
    case Kind::Float:
        return Compare(condition.mode, parameter.defaultFloat, condition.threshold);
    case Kind::Int:
        // The integer is compared as a float, so values beyond 16777216 may be rounded before the
        // test.
        return Compare(condition.mode, float(parameter.defaultInt), condition.threshold);
    case Kind::Bool:
    case Kind::Trigger: {
        // The value is saved before a trigger is cleared, so that one firing satisfies one test:
        // with mode If, a set trigger gives true now and false the next time unless it is set
        // again. A Bool keeps its value.
        const bool set = parameter.defaultBool;
        if (Kind(parameter.type) == Kind::Trigger) {
            parameter.defaultBool = false;
        }
        if (Mode(condition.mode) == Mode::If) {
            return set;
        }
        return Mode(condition.mode) == Mode::IfNot && !set;
    }
    default:
        return false;
    }
}

} // namespace

bool AnimationStateTransitionBlob::Match(float normalizedTime,
                                         std::vector<DataParameterInfoElement>& parameters) const noexcept {
    if (conditions.empty()) {
        return true;
    }
    // This must come before the loop, or a trigger would be used up while the transition still
    // waits for its exit time. With an exitTime of 0.8, a normalizedTime of 0.5 is refused and 0.8
    // itself passes.
    if (hasExitTime && exitTime > normalizedTime) {
        return false;
    }
    for (const AnimationStateCondition& condition : conditions) {
        const auto found = std::find_if(parameters.begin(), parameters.end(), [&](const DataParameterInfoElement& p) {
            return p.id == condition.parameterId;
        });
        // All conditions must hold, and a condition whose parameter is not in the list counts as
        // failed.
        if (found == parameters.end() || !Test(condition, *found)) {
            return false;
        }
    }
    return true;
}

// Searches from the front, so the first of several equal ids wins; -1 means that there is none.
int32_t BlobUtils::IndexOf(const std::vector<int32_t>& ids, int32_t value) noexcept {
    for (size_t i = 0; i < ids.size(); ++i) {
        if (ids[i] == value) {
            return int32_t(i);
        }
    }
    return -1;
}

// Text longer than Capacity is cut silently, so two long texts with the same beginning can end up
// with the same bytes.
FixedString64::FixedString64(std::string_view text) noexcept {
    size_t length = std::min(text.size(), Capacity);
    // Back off continuation bytes so that a cut never splits a character.
    if (length < text.size()) {
        // text[length] is the first byte to be dropped. If the cut falls between the bytes C3 and
        // A9 of one character, A9 is a continuation byte, so length drops by one and C3 is left
        // out too.
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
            --length;
        }
    }
    std::copy_n(text.data(), length, m_Bytes.data());
    m_Length = uint16_t(length);
}

void EcsBakedEntityTemplateData::RegisterType() {
    Reflect::Class<EcsBakedEntityTemplateObject>("EcsVertexAnimation.EcsBakedEntityTemplateObject")
        .Field("localPosition", &EcsBakedEntityTemplateObject::localPosition)
        .Field("localRotation", &EcsBakedEntityTemplateObject::localRotation)
        .Field("localScale", &EcsBakedEntityTemplateObject::localScale)
        .Field("meshIndex", &EcsBakedEntityTemplateObject::meshIndex)
        .Field("materialIndex", &EcsBakedEntityTemplateObject::materialIndex)
        .Field("meshRenderName", &EcsBakedEntityTemplateObject::meshRenderName)
        .Field("isVertexAnimEntity", &EcsBakedEntityTemplateObject::isVertexAnimEntity);
    Reflect::Class<EcsBakedNode>("EcsVertexAnimation.EcsBakedNode")
        .Field("name", &EcsBakedNode::name)
        .Field("pos", &EcsBakedNode::pos)
        .Field("rotation", &EcsBakedNode::rotation)
        .Field("scale", &EcsBakedNode::scale);
    Reflect::Class<BloomQuadData>("EcsVertexAnimation.BloomQuadData")
        .Field("pos", &BloomQuadData::pos)
        .Field("rotation", &BloomQuadData::rotation)
        .Field("scale", &BloomQuadData::scale);
    Reflect::Class<EcsBakedEntityTemplateData>("EcsVertexAnimation.EcsBakedEntityTemplateData")
        .Base<Engine::DataAsset>()
        .Field("bakeData", &EcsBakedEntityTemplateData::bakeData)
        .Field("materials", &EcsBakedEntityTemplateData::materials)
        .Field("meshes", &EcsBakedEntityTemplateData::meshes)
        .Field("objs", &EcsBakedEntityTemplateData::objs)
        .Field("nodes", &EcsBakedEntityTemplateData::nodes)
        .Field("bloomData", &EcsBakedEntityTemplateData::bloomData)
        .Field("shadowScale", &EcsBakedEntityTemplateData::shadowScale);
}

} // namespace EcsVertexAnimation
