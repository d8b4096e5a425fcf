#pragma once

#include "platform/engine/Math.h"
#include "platform/engine/Ref.h"
#include "platform/engine/assets/Asset.h"
#include "platform/entities/ComponentType.h"
#include "platform/entities/Rendering.h"
#include "world/vertexanim/BakedAnimationData.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {
class Material;
class Mesh;
class Transform;
} // namespace Engine

namespace Engine::Entities {
class World;
}

/// The components, blobs and template asset that every vertex-animation system shares. Names appear here only as the
/// ids that VertexAnimationEntityGenerator hands out; -1 means none.
namespace EcsVertexAnimation {

using Engine::Entities::BlobRef;
using Engine::Entities::Entity;
using Engine::Entities::EntityRemap;

// Blobs: built once per template, immutable, shared by every instance.

struct AnimationStateCondition {
    int32_t mode = 0;
    int32_t parameterId = -1;
    float threshold = 0;
};

struct AnimationEvent {
    int32_t eventId = -1;
    float time = 0;
    int32_t strValId = -1;
    float floatVal = 0;
    int32_t intVal = 0;
};

struct AnimationStateSpeedInfo {
    float speed = 1;
    int32_t speedParameterId = -1;
    bool parameterActive = false;
};

struct DataParameterInfoElement;

struct AnimationStateTransitionBlob {
    int32_t toStateId = -1;
    std::vector<AnimationStateCondition> conditions;
    bool hasExitTime = false;
    bool fixedDuration = false;
    float exitTime = 0;
    float transitionDuration = 0;
    float transitionOffset = 0;

    /// Whether the transition may be taken now. Consumes each trigger that a condition looks at. A condition whose
    /// parameter the entity lacks fails, and writes nothing.
    [[nodiscard]] bool Match(float normalizedTime, std::vector<DataParameterInfoElement>& parameters) const noexcept;
};

struct AnimationStateElementBlob {
    int32_t animationInfoId = -1;
    std::vector<AnimationStateTransitionBlob> transitions;
    std::vector<int32_t> transitionIds;
    std::vector<AnimationEvent> events;
    AnimationStateSpeedInfo speedInfo;
};

struct AnimationStateInfoBlob {
    std::vector<AnimationStateElementBlob> states;
    std::vector<int32_t> stateIds;
};

struct DataAnimationInfoElement {
    float lengthInSeconds = 0;
    bool isLoop = false;
    int32_t totalFrames = 0;
    int32_t cpuDrivenStartOffset = 0;
    float timeStep = 0;
};

struct AnimationInfoBlob {
    std::vector<DataAnimationInfoElement> animations;
    std::vector<int32_t> animationIds;
};

/// A pose relative to the root.
struct NodeDataElement {
    Engine::Vector3 pos{0, 0, 0};
    Engine::Quaternion rotation{0, 0, 0, 0};
    float scale = 0;
};

/// A text of at most 61 UTF-8 bytes stored in place; a longer one is cut at a character boundary.
class FixedString64 {
public:
    static constexpr size_t Capacity = 61;
    FixedString64() noexcept = default;
    explicit FixedString64(std::string_view text) noexcept;
    [[nodiscard]] std::string_view View() const noexcept { return {m_Bytes.data(), m_Length}; }
    friend bool operator==(const FixedString64& a, std::string_view b) noexcept { return a.View() == b; }

private:
    uint16_t m_Length = 0;
    std::array<char, Capacity + 1> m_Bytes{};
};

struct NodeDataBlob {
    std::vector<NodeDataElement> nodes;
    std::vector<FixedString64> nodeNames;
};

struct CpuDrivenCustomBoneBlob {
    /// Bone b at frame f of a clip: cpuDrivenStartOffset + f × boneCount + b.
    std::vector<NodeDataElement> data;
};

struct DataAnimatorMaterialElement {
    Engine::Vector3 boundMin{0, 0, 0};
    /// The baked range, not a corner.
    Engine::Vector3 boundMax{0, 0, 0};
    float sampleOffset = 0;
    float endFrameRatio = 0;
};

struct MaterialInfoBlob {
    std::vector<DataAnimatorMaterialElement> materials;
    std::vector<int32_t> materialIds;
};

/// The first position holding `value`, or -1.
namespace BlobUtils {
[[nodiscard]] int32_t IndexOf(const std::vector<int32_t>& ids, int32_t value) noexcept;
}

// Components of the animated root.

/// Enabled: shown and animated.
struct DataActive {
    static constexpr bool Enableable = true;
};
struct DataAnimator {
    float speed = 0;
};
struct DataAnimatorState {
    int32_t stateId = -1;
    float currentTime = 0;
    int32_t currentFrame = 0;
    float normalizedTime = 0;
    int32_t animIndex = 0;
};
struct DataAnimatorNextState {
    int32_t stateId = -1;
    float startOffset = 0;
};
struct DataAnimatorShader {
    float normalizedTime = 0;
    int32_t animationInfoId = -1;
};
struct DataAnimationStateInfoBlobRef {
    BlobRef<AnimationStateInfoBlob> data;
};
struct AnimationInfoBlobRef {
    BlobRef<AnimationInfoBlob> data;
};
struct NodeDataBlobRef {
    BlobRef<NodeDataBlob> data;
};
struct CpuDrivenCustomBoneBlobRef {
    BlobRef<CpuDrivenCustomBoneBlob> data;
};
/// A live parameter: the default fields hold its current value.
struct DataParameterInfoElement {
    int32_t id = -1;
    int32_t type = 0;
    float defaultFloat = 0;
    int32_t defaultInt = 0;
    bool defaultBool = false;
};
/// An event raised by the animator's last advance of the entity.
struct DataAnimatorEventBufferElement {
    int32_t funcId = -1;
    int32_t stringValId = -1;
    int32_t intVal = 0;
    float floatVal = 0;
};
struct DataCpuDrivenCustomBoneElement {
    int32_t nameId = -1;
    Entity boneEntity;
    void RemapEntities(const EntityRemap& remap) noexcept { boneEntity = remap(boneEntity); }
};

/// A list of listeners called in registration order; each has an identity so that one registration can be removed.
template <class... Args>
class ListenerList {
public:
    using Callback = std::function<void(Args...)>;
    struct Entry {
        const void* id;
        Callback callback;
    };
    void Add(const void* id, Callback callback) { m_Entries.push_back({id, std::move(callback)}); }
    /// Removes the most recent registration of `id`.
    void Remove(const void* id) {
        for (auto it = m_Entries.rbegin(); it != m_Entries.rend(); ++it) {
            if (it->id == id) {
                m_Entries.erase(std::next(it).base());
                return;
            }
        }
    }
    [[nodiscard]] bool Empty() const noexcept { return m_Entries.empty(); }
    /// Calls every listener over a copy, so a listener may change the list.
    void Invoke(Args... args) const {
        const std::vector<Entry> snapshot = m_Entries;
        for (const Entry& entry : snapshot) {
            entry.callback(args...);
        }
    }

private:
    std::vector<Entry> m_Entries;
};

/// Listeners of an entity's clip events; main thread only. The first text passed is the event's function name.
struct DataAnimatorEventRegister {
    static constexpr bool Enableable = true;
    ListenerList<const std::string&, int32_t> intEventCallback;
    ListenerList<const std::string&, const std::string&> stringEventCallback;
    ListenerList<const std::string&, float> floatEventCallback;
};

// Components of a render child.

struct DataMaterialInfoBlobRef {
    BlobRef<MaterialInfoBlob> data;
};
struct DataMaterialBoundMin {
    static constexpr std::string_view MaterialProperty = "_BoundMin";
    Engine::Vector3 value{0, 0, 0};
};
struct DataMaterialBoundMax {
    static constexpr std::string_view MaterialProperty = "_BoundMax";
    Engine::Vector3 value{0, 0, 0};
};
struct DataMaterialAnimMapY {
    static constexpr std::string_view MaterialProperty = "_AnimMapY";
    float value = 0;
};
struct DataVertexAnimMaterialInfo {
    int32_t materialIndex = 0;
};

// Bones, followers and attachment proxies.

struct DataCpuDrivenCustomBone {
    int32_t boneIndex = 0;
    int32_t boneCount = 0;
};
/// The entity carrying it copies the local position and rotation of attachEntity.
struct DataAttach {
    Entity attachEntity;
    void RemapEntities(const EntityRemap& remap) noexcept { attachEntity = remap(attachEntity); }
};
/// Hangs a scene object on the proxy entity's world pose; main thread only.
struct DataAttachObject {
    Entity parent;
    Engine::Ref<Engine::Transform> transform;
    bool keepGround = false;
    bool followRotation = false;
    void RemapEntities(const EntityRemap& remap) noexcept { parent = remap(parent); }
};

// The template asset.

struct EcsBakedEntityTemplateObject {
    Engine::Vector3 localPosition{0, 0, 0};
    Engine::Quaternion localRotation{1, 0, 0, 0};
    float localScale = 1;
    int32_t meshIndex = 0;
    int32_t materialIndex = 0;
    /// The baked renderer name that selects the object's material entries.
    std::string meshRenderName;
    bool isVertexAnimEntity = true;
};

/// A named attachment point.
struct EcsBakedNode {
    std::string name;
    Engine::Vector3 pos{0, 0, 0};
    Engine::Quaternion rotation{1, 0, 0, 0};
    float scale = 1;
};

struct BloomQuadData {
    Engine::Vector3 pos{0, 0, 0};
    Engine::Quaternion rotation{1, 0, 0, 0};
    float scale = 1;
};

/// What the generator turns into a template entity group.
class EcsBakedEntityTemplateData final : public Engine::DataAsset {
public:
    static void RegisterType();

    Engine::Ref<VertexAnimation::BakedAnimationData> bakeData;
    std::vector<Engine::Ref<Engine::Material>> materials;
    std::vector<Engine::Ref<Engine::Mesh>> meshes;
    std::vector<EcsBakedEntityTemplateObject> objs;
    /// Absent only in a broken asset.
    std::optional<std::vector<EcsBakedNode>> nodes = std::vector<EcsBakedNode>{};
    BloomQuadData bloomData;
    float shadowScale = 1;
};

/// Implemented by the game: how it destroys an instance (at once, deferred, pooled).
class IEntityManager {
public:
    virtual ~IEntityManager() = default;
    virtual void DestroyEntity(Engine::Entities::World& world, Entity entity) = 0;
};

} // namespace EcsVertexAnimation
