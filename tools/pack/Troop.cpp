/*
 * Generates a sample soldier whose motion is baked into a texture. SampleClips poses the five
 * triangles for all frames of a walk and an attack, and records the hand's place and the box
 * around all vertices. AnimationPng stores the vertices relative to that box, BakeData describes
 * the clips and the box, and Mesh links its vertices to texture columns. These three rely on the
 * same order of frames and vertices. BakeTroop returns the files by path and writes none.
 */
#include "pack/Troop.h"

#include "base/Bytes.h"
#include "base/Value.h"
#include "base/codec/Json.h"
#include "platform/engine/Math.h"
#include "platform/render/Texture.h"
#include "world/vertexanim/VertexAnimationShader.h"

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace KVN::Pack {

namespace {

using Base::Value;
using Base::ValueList;
using Base::ValueMap;
using Engine::Vector3;

// Both ends of a clip are sampled, so 31 frames span 30 steps of 1/30 second, and the attack's 16
// span 15 steps of the same length.
constexpr int WalkFrames = 31;
constexpr float WalkLength = 1.0f;
constexpr int AttackFrames = 16;
constexpr float AttackLength = 0.5f;

// The rest pose: a torso (two triangles), a left and a right leg hanging from the hips, an arm from the shoulder.
struct Part {
    std::array<Vector3, 3> Corners;
    // The joint it turns about, or none for the torso.
    int Joint;
};
constexpr Vector3 Hips{0, 4, 0};
constexpr Vector3 Shoulder{0.5f, 8, 0};
// The order of parts and corners fixes the vertex numbers, 0 to 14, and with them the texture
// columns. Corners are not shared, so three vertices in a row form a triangle.
const std::array<Part, 5> Parts = {{
    {{Vector3{-1, 4, 0}, Vector3{1, 4, 0}, Vector3{1, 9, 0}}, -1},
    {{Vector3{-1, 4, 0}, Vector3{1, 9, 0}, Vector3{-1, 9, 0}}, -1},
    {{Vector3{-0.9f, 4, 0}, Vector3{-0.1f, 4, 0}, Vector3{-0.5f, 0, 0}}, 0},
    {{Vector3{0.1f, 4, 0}, Vector3{0.9f, 4, 0}, Vector3{0.5f, 0, 0}}, 1},
    {{Vector3{0.5f, 8.4f, 0}, Vector3{0.5f, 7.6f, 0}, Vector3{4.5f, 8, 0}}, 2},
}};
constexpr Vector3 HandRest{4.5f, 8, 0};

// Rotates in the xy plane, counterclockwise for positive degrees, and drops the offset in z, which
// is 0 for the points used here. The hand turned by -80 degrees about the shoulder goes from (4.5,
// 8) to about (1.19, 4.06).
Vector3 Turn(Vector3 point, Vector3 about, float degrees) {
    const float radians = degrees * std::numbers::pi_v<float> / 180;
    const Vector3 d = point - about;
    return about + Vector3{d.x * std::cos(radians) - d.y * std::sin(radians),
                           d.x * std::sin(radians) + d.y * std::cos(radians), 0};
}

// Joint angles of one frame: the legs swing against each other while walking; the arm strikes down in an attack.
std::array<float, 3> Angles(bool attack, float t) {
    if (attack) {
        // Half a sine wave: the arm is at 0 degrees at the start, at -80 after 0.25 seconds and
        // back at 0 after 0.5.
        const float strike = std::sin(std::numbers::pi_v<float> * t / AttackLength);
        return {0, 0, -80 * strike};
    }
    // A full wave, about 0 at both ends, so the last frame matches the first and the loop closes
    // without a jump.
    const float swing = 25 * std::sin(2 * std::numbers::pi_v<float> * t / WalkLength);
    return {swing, -swing, 10};
}

std::vector<Vector3> Pose(bool attack, float t) {
    const auto angles = Angles(attack, t);
    std::vector<Vector3> vertices;
    for (const Part& part : Parts) {
        for (const Vector3& corner : part.Corners) {
            // Joint is also the index of the angle: 0 and 1 are the legs at the hips, 2 the arm at
            // the shoulder.
            vertices.push_back(part.Joint < 0 ? corner
                                              : Turn(corner, part.Joint == 2 ? Shoulder : Hips, angles[part.Joint]));
        }
    }
    return vertices;
}

Value Vec(Vector3 v) {
    return ValueList{double(v.x), double(v.y), double(v.z)};
}

// Every frame of both clips, one texture row each, the hand's place in each, and the box that holds them all.
struct Frames {
    std::vector<std::vector<Vector3>> Poses;
    std::vector<Vector3> Hand;
    Vector3 Low{1e9f};
    Vector3 Range{0};
};

Frames SampleClips() {
    Frames all;
    for (int f = 0; f < WalkFrames + AttackFrames; ++f) {
        const bool attack = f >= WalkFrames;
        // Frames 0 to 30 are the walk, 31 to 46 the attack. Frame 46 gives 0.5 * 15 / 15, the
        // clip's full length.
        const float t = attack ? AttackLength * float(f - WalkFrames) / (AttackFrames - 1)
                               : WalkLength * float(f) / (WalkFrames - 1);
        all.Poses.push_back(Pose(attack, t));
        all.Hand.push_back(Turn(HandRest, Shoulder, Angles(attack, t)[2]));
    }
    Vector3 high{-1e9f};
    for (const auto& frame : all.Poses) {
        for (const Vector3& v : frame) {
            all.Low = glm::min(all.Low, v);
            high = glm::max(high, v);
        }
    }
    // All z are 0, so without this floor the range in z would be 0 and AnimationPng would divide 0
    // by 0.
    all.Range = glm::max(high - all.Low, Vector3(1e-3f));
    return all;
}

// Each vertex's place in the box, one row a frame, one column a vertex.
std::string AnimationPng(const Frames& all) {
    std::vector<Engine::Color32> pixels;
    for (const auto& frame : all.Poses) {
        for (const Vector3& v : frame) {
            // Lies between 0 and 1 on each axis, to fit a colour channel; the place is regained as
            // unit * Range + Low.
            const Vector3 unit = (v - all.Low) / all.Range;
            pixels.push_back(Engine::Color32::From({unit.x, unit.y, unit.z, 1}));
        }
    }
    const auto texture = Engine::Texture::Create(int(all.Poses.front().size()), int(all.Poses.size()));
    texture->SetPixels(pixels);
    return std::string(Base::AsText(texture->EncodePng()));
}

// The clips, their rows of the texture, the hand that the CPU moves, and the states that play them.
Value BakeData(const Frames& all) {
    // A clip's rows run from its first frame's centre to its last's.
    const auto row = [height = float(all.Poses.size())](int frame) { return (float(frame) + 0.5f) / height; };
    ValueList materialInfos;
    for (const auto& [start, count] : {std::pair{0, WalkFrames}, std::pair{WalkFrames, AttackFrames}}) {
        // With 47 rows the walk starts at 0.5 / 47, about 0.011, and spans 30 / 47, about 0.638;
        // the attack starts at 31.5 / 47, about 0.670, and spans 15 / 47, about 0.319.
        // endFrameRatio is thus a distance from the start, not a position.
        materialInfos.push_back(ValueMap{{"meshRendererName", "Body"},
                                         {"boundMin", Vec(all.Low)},
                                         {"boundRange", Vec(all.Range)},
                                         {"sampleOffset", double(row(start))},
                                         {"endFrameRatio", double(row(start + count - 1) - row(start))}});
    }
    // One entry per frame, walk before attack, which is why the attack's cpuDrivenAnimStartOffset
    // is WalkFrames.
    ValueList translations, rotations, scalings;
    for (const Vector3& h : all.Hand) {
        translations.push_back(Vec(h));
        rotations.push_back(ValueList{1.0, 0.0, 0.0, 0.0});
        scalings.push_back(Vec({1, 1, 1}));
    }
    return ValueMap{
        {"$type", "VertexAnimation.BakedAnimationData"},
        {"prefabName", "Soldier"},
        {"cpuDrivenCustomBoneTranslations", translations},
        {"cpuDrivenCustomBoneRotations", rotations},
        {"cpuDrivenCustomBoneScalings", scalings},
        {"cpuDrivenCustomBoneNames", ValueList{"Hand"}},
        {"materialInfos", materialInfos},
        {"animationInfo", ValueList{ValueMap{{"clipName", "walk"},
                                             {"lengthInSeconds", double(WalkLength)},
                                             {"loop", true},
                                             {"totalFrames", WalkFrames},
                                             {"cpuDrivenAnimStartOffset", 0}},
                                    ValueMap{{"clipName", "attack"},
                                             {"lengthInSeconds", double(AttackLength)},
                                             {"loop", false},
                                             {"totalFrames", AttackFrames},
                                             {"cpuDrivenAnimStartOffset", WalkFrames}}}},
        {"animationStateInfo",
         ValueList{ValueMap{{"stateName", "idle"},
                            {"animationIndex", 0},
                            {"events", ValueList{ValueMap{{"functionName", "step"}, {"time", 0.5}}}}},
                   ValueMap{{"stateName", "attack"},
                            {"animationIndex", 1},
                            {"transitions", ValueList{ValueMap{{"fromStateName", "attack"}, {"toStateName", "idle"}}}},
                            {"events", ValueList{ValueMap{{"functionName", "hit"}, {"time", 0.25}}}}}}},
    };
}

// One vertex a texture column, found by its first UV; the shader takes every place from the texture.
Value Mesh(int width) {
    ValueList vertices;
    for (int i = 0; i < width; ++i) {
        // The centre of a texel: with 15 columns, vertex 0 gets about 0.033 and vertex 14 about
        // 0.967. A value on the edge could pick the neighbouring column.
        vertices.push_back(ValueMap{{"UV1", ValueList{(double(i) + 0.5) / width, 0.0, 0.0, 0.0}}});
    }
    ValueList indices;
    for (int i = 0; i < width; ++i) {
        indices.push_back(i);
    }
    return ValueMap{{"Vertices", vertices}, {"Indices", indices}};
}

} // namespace

std::map<std::string, std::string> BakeTroop(const std::string& folder) {
    const Frames all = SampleClips();
    const std::string base = folder + "/";
    // The files refer to one another by path, so a new name must be changed in the material and
    // assets too. Point filtering matters because neighbouring columns belong to different
    // vertices, and blending them would distort the mesh.
    return {
        {base + "VertexAnimation.shader", std::string(EcsVertexAnimation::VertexAnimationShaderSource)},
        {base + "SoldierAnim.png", AnimationPng(all)},
        {base + "SoldierAnim.png.import", R"({"Filter": "Point"})"},
        {base + "Soldier.mat",
         Base::Json::Write(ValueMap{{"Shader", base + "VertexAnimation.shader"},
                                    {"Textures", ValueMap{{"_AnimMap", base + "SoldierAnim.png"}}}})},
        {base + "Soldier.mesh", Base::Json::Write(Mesh(int(all.Poses.front().size())))},
        {base + "SoldierBake.asset", Base::Json::Write(BakeData(all))},
        {base + "Soldier.asset",
         Base::Json::Write(ValueMap{
             {"$type", "EcsVertexAnimation.EcsBakedEntityTemplateData"},
             {"bakeData", base + "SoldierBake.asset"},
             {"materials", ValueList{base + "Soldier.mat"}},
             {"meshes", ValueList{base + "Soldier.mesh"}},
             {"objs", ValueList{ValueMap{{"meshIndex", 0}, {"materialIndex", 0}, {"meshRenderName", "Body"}}}}})},
    };
}

} // namespace KVN::Pack
