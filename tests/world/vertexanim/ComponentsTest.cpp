/*
 * Checks the small pieces the animation code is built on: when a state transition matches, how
 * blob lookups and fixed-length names behave at their limits, and which directions yield a facing
 * rotation. Match takes the normalised time and the parameter list and may change that list,
 * because looking at a trigger clears it. The tests therefore build their own lists and set the
 * trigger again before reusing one.
 */
#include "world/vertexanim/Components.h"

#include "world/vertexanim/Facing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace EcsVertexAnimation;

// Parameter types come first, comparison modes second. The table below also uses type 2, which is
// none of these and must fail even with its bool set.
constexpr int32_t Float = 1, Int = 3, Bool = 4, Trigger = 9;
constexpr int32_t If = 1, IfNot = 2, Greater = 3, Less = 4, Equals = 6, NotEqual = 7;

// The target state is fixed because these tests look at whether the transition matches, not at
// where it leads.
AnimationStateTransitionBlob Transition(std::vector<AnimationStateCondition> conditions, bool hasExitTime = false,
                                        float exitTime = 0) {
    AnimationStateTransitionBlob t;
    t.toStateId = 1;
    t.conditions = std::move(conditions);
    t.hasExitTime = hasExitTime;
    t.exitTime = exitTime;
    return t;
}

TEST(VertexAnimationMatch, JudgesEachKindOfParameterAndMode) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        DataParameterInfoElement parameter;
        int32_t mode;
        float threshold;
        bool expected;
    };
    // Equals on numbers tolerates a small gap: 1000 matches 1000.0005 but not 1000.5. NaN equals
    // nothing, so NotEqual holds for it while Equals and Greater fail. A mode that does not suit
    // the type, such as If on a float or Greater on a bool, fails.
    const Case cases[] = {
        {{5, Float, 2.0f}, Greater, 1.0f, true},     {{5, Float, 2.0f}, Less, 1.0f, false},
        {{5, Float, 2.0f}, If, 1.0f, false},         {{5, Int, 0, 1000}, Equals, 1000.0005f, true},
        {{5, Int, 0, 1000}, Equals, 1000.5f, false}, {{5, Int, 0, 1000}, NotEqual, 1000.5f, true},
        {{5, Float, nan}, Equals, 1.0f, false},      {{5, Float, nan}, NotEqual, 1.0f, true},
        {{5, Float, nan}, Greater, 1.0f, false},     {{5, Bool, 0, 0, true}, If, 0, true},
        {{5, Bool, 0, 0, true}, IfNot, 0, false},    {{5, Bool, 0, 0, true}, Greater, 0, false},
        {{5, 2, 0, 0, true}, If, 0, false},
    };
    for (const Case& c : cases) {
        std::vector<DataParameterInfoElement> parameters{c.parameter};
        EXPECT_EQ(Transition({{c.mode, 5, c.threshold}}).Match(0, parameters), c.expected)
            << "type " << c.parameter.type << " mode " << c.mode << " threshold " << c.threshold;
    }
}

TEST(VertexAnimationMatch, ConsumesTriggersItLooksAtEvenWhenTheTransitionFails) {
    std::vector<DataParameterInfoElement> parameters{{1, Trigger, 0, 0, true}, {2, Float, 0.5f}};
    EXPECT_TRUE(Transition({{If, 1, 0}}).Match(0, parameters));
    EXPECT_FALSE(parameters[0].defaultBool);

    parameters[0].defaultBool = true;
    // The trigger condition holds and 0.5 > 1.0 does not. The transition fails as a whole, yet the
    // trigger is already used up.
    EXPECT_FALSE(Transition({{If, 1, 0}, {Greater, 2, 1.0f}}).Match(0, parameters));
    EXPECT_FALSE(parameters[0].defaultBool);

    // The exit time gates the conditions: before it, the trigger stays set.
    parameters[0].defaultBool = true;
    EXPECT_FALSE(Transition({{If, 1, 0}}, true, 0.9f).Match(0.8f, parameters));
    EXPECT_TRUE(parameters[0].defaultBool);
    // The gate is inclusive: a time equal to the exit time passes.
    EXPECT_TRUE(Transition({{If, 1, 0}}, true, 0.9f).Match(0.9f, parameters));

    // Without conditions the exit time is not looked at.
    EXPECT_TRUE(Transition({}, true, 0.9f).Match(0.5f, parameters));
}

TEST(VertexAnimationMatch, AConditionOnAMissingParameterFailsAndWritesNothing) {
    std::vector<DataParameterInfoElement> parameters{{1, Trigger, 0, 0, true}};
    // Id 99 is not in the list, and the trigger with id 1 must not be cleared by a condition that
    // names another parameter.
    EXPECT_FALSE(Transition({{If, 99, 0}}).Match(0, parameters));
    EXPECT_TRUE(parameters[0].defaultBool);
    std::vector<DataParameterInfoElement> none;
    EXPECT_FALSE(Transition({{If, 1, 0}}).Match(0, none));
}

TEST(VertexAnimationBlobs, IndexOfGivesTheFirstPosition) {
    EXPECT_EQ(BlobUtils::IndexOf({4, 7, 7}, 7), 1);
    EXPECT_EQ(BlobUtils::IndexOf({4, 7}, 9), -1);
    EXPECT_EQ(BlobUtils::IndexOf({}, 0), -1);
}

TEST(VertexAnimationBlobs, LongNodeNamesAreCutAtACharacterBoundary) {
    EXPECT_EQ(FixedString64("Head").View(), "Head");
    // The capacity is 61 bytes, so 70 one-byte letters lose their last nine.
    const std::string ascii(70, 'a');
    EXPECT_EQ(FixedString64(ascii).View().size(), 61u);
    // 60 bytes, then a two-byte letter that would end past the capacity.
    const std::string cut = std::string(60, 'a') + "\xC3\xA9" + "b";
    EXPECT_EQ(FixedString64(cut).View(), std::string(60, 'a'));
}

} // namespace

TEST(Facing, TurnsOntoEveryDirectionButZeroVerticalTinyOrNotFiniteOnes) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The horizontal part decides. It must not vanish, neither in absolute size as with 1e-9 nor
    // beside the vertical part as with 1e-7 against 1, while 1e-5 against 1 is still enough.
    for (const Engine::Vector3& none :
         {Engine::Vector3(0, 0, 0), Engine::Vector3(0, -3, 0), Engine::Vector3(1e-7f, 1, 0),
          Engine::Vector3(1e-9f, 0, 0), Engine::Vector3(nan, 0, 1), Engine::Vector3(inf, 0, 0)}) {
        EXPECT_FALSE(EcsVertexAnimation::FacingRotation(none)) << none.x << " " << none.y << " " << none.z;
    }
    for (const Engine::Vector3& some : {Engine::Vector3(0, 0, 10), Engine::Vector3(1e-5f, 1, 0),
                                        Engine::Vector3(1e-3f, 0, 0), Engine::Vector3(-2, 1, 3)}) {
        const auto rotation = EcsVertexAnimation::FacingRotation(some);
        // Must be an ASSERT, since the next line dereferences the optional.
        ASSERT_TRUE(rotation) << some.x << " " << some.y << " " << some.z;
        const Engine::Vector3 forward = *rotation * Engine::Math::Forward;
        // Compared with the full direction, so the rotation has to include the pitch. For (-2, 1,
        // 3) a heading flattened to the ground would give a dot product of just 0.964.
        EXPECT_NEAR(glm::dot(forward, glm::normalize(some)), 1.0f, 1e-5f);
    }
}
