/*
 * Gives game code a handle to one animated entity in an ECS world: it loads and releases the
 * instance, then reads and writes its components on request. A load stores the world and its alive
 * token, and RequireEntity checks both before the transform, state query and listener calls touch
 * the entity. The handle mostly records wishes: a requested state, a parameter or a listener is
 * stored in components, and the systems act on them when they next update. Scene objects are
 * attached through proxy entities, which SystemAttachObject reads to move the objects.
 */
#include "world/vertexanim/VertexAnimationEntity.h"

#include "platform/engine/Transform.h"
#include "platform/entities/Components.h"
#include "platform/entities/Transforms.h"
#include "world/vertexanim/EcsResourceMgr.h"
#include "world/vertexanim/Facing.h"
#include "world/vertexanim/VertexAnimationEntityGenerator.h"

#include <cmath>

namespace EcsVertexAnimation {

namespace {

using namespace Engine::Entities;
using Generator = VertexAnimationEntityGenerator;

} // namespace

// A pending load holds a weak pointer to this block, not to the handle, so that its callback can
// find out whether the handle still exists.
struct VertexAnimationEntity::Shared {
    VertexAnimationEntity* Owner = nullptr;
};

VertexAnimationEntity::VertexAnimationEntity() : m_Shared(std::make_shared<Shared>()) {
    m_Shared->Owner = this;
}

// Clearing the owner sends a load still under way to the other branch of its callback, which
// destroys the instance if its world is alive.
VertexAnimationEntity::~VertexAnimationEntity() {
    m_Shared->Owner = nullptr;
}

void VertexAnimationEntity::RequireEntity() const {
    // The token is tested before m_World is used, since the raw pointer says nothing about whether
    // the world still exists.
    if (!m_World || m_WorldAlive.expired() || !m_World->Exists(entity)) {
        throw EntityException("The vertex-animation entity is not loaded.");
    }
}

// Gives back what the handle holds before a new load or on Destroy. With no entity it does
// nothing, so a repeated call cannot release the same use twice.
void VertexAnimationEntity::ReleaseHeld() {
    if (entity.IsNull()) {
        return;
    }
    // Only the record of the proxies is dropped here. SystemAttachObject destroys a proxy once it
    // finds that its parent no longer exists.
    m_Attached.clear();
    // Releases the path that was counted, not m_AssetPath: LoadAsync changes the latter at once,
    // while the use is counted only when the instance arrives.
    TroopCore::EcsResourceMgr::OnRelease(m_CountedPath);
    m_CountedPath.clear();
    if (m_World && !m_WorldAlive.expired() && m_World->IsCreated()) {
        VertexAnimMgr::DestroyEntity(*m_World, entity);
    }
    entity = Entity::Null();
}

void VertexAnimationEntity::Load(const std::string& assetPath, World& world) {
    ReleaseHeld();
    // Makes an asynchronous load still under way out of date, so that its instance cannot replace
    // the one loaded here.
    ++m_LoadTicket;
    m_World = &world;
    m_WorldAlive = world.AliveToken();
    m_AssetPath = assetPath;
    m_IsDestroy = false;
    entity = TroopCore::EcsResourceMgr::Load(assetPath, world);
    TroopCore::EcsResourceMgr::OnUse(assetPath);
    m_CountedPath = assetPath;
}

void VertexAnimationEntity::LoadAsync(const std::string& assetPath, World& world, std::function<void()> onLoaded) {
    ReleaseHeld();
    // The ticket tells overlapping loads apart. If A is requested with ticket 1 and B with ticket
    // 2, A's arrival finds 1 != 2 and its instance is destroyed, whichever of the two comes first.
    const uint64_t ticket = ++m_LoadTicket;
    m_IsDestroy = false;
    m_World = &world;
    m_WorldAlive = world.AliveToken();
    m_OnEntityLoaded = std::move(onLoaded);
    m_AssetPath = assetPath;
    std::weak_ptr<Shared> weak = m_Shared;
    std::weak_ptr<const void> alive = world.AliveToken();
    World* target = &world;
    // The callback captures no `this`, since the handle may be destroyed before the instance
    // arrives. The ticket, path and listener are set before this call, so they are in place
    // whenever the callback runs.
    TroopCore::EcsResourceMgr::LoadAsync(assetPath, world, [weak, alive, target, ticket](Entity instance) {
        const auto shared = weak.lock();
        if (shared && shared->Owner) {
            shared->Owner->OnEntityLoaded(ticket, *target, instance);
        } else if (!alive.expired()) {
            // The handle is gone: nobody will ever own this instance.
            target->DestroyEntity(instance);
        }
    });
}

// Takes over an instance only if it belongs to the latest load and Destroy has not been called
// since. Any other instance is destroyed in the world it was made for.
void VertexAnimationEntity::OnEntityLoaded(uint64_t ticket, World& world, Entity instance) {
    if (m_IsDestroy || ticket != m_LoadTicket) {
        if (m_IsDestroy) {
            // Frees whatever the callback captured. A load that is merely superseded leaves it
            // alone, because a newer LoadAsync may have stored its own callback there.
            m_OnEntityLoaded = {};
        }
        // A superseded load may have been for another world than the one the handle uses now.
        world.DestroyEntity(instance);
        return;
    }
    // The ticket matched, so m_AssetPath is still the path this instance was loaded from.
    TroopCore::EcsResourceMgr::OnUse(m_AssetPath);
    m_CountedPath = m_AssetPath;
    entity = instance;
    if (m_OnEntityLoaded) {
        // Called last, so that the callback finds the entity set and can use the handle.
        m_OnEntityLoaded();
    }
}

void VertexAnimationEntity::Destroy(const std::string&) {
    // ReleaseHeld has nothing to release while a load is pending; this flag makes OnEntityLoaded
    // destroy the late instance. The next load resets it.
    m_IsDestroy = true;
    ReleaseHeld();
}

// Reads the computed world matrix, so a position just written shows here only after the matrix has
// been recomputed.
Engine::Vector3 VertexAnimationEntity::Position() const {
    RequireEntity();
    return m_World->GetComponent<LocalToWorld>(entity).Position();
}

void VertexAnimationEntity::SetPosition(Engine::Vector3 position) {
    SetLocalPosition(position);
}

Engine::Vector3 VertexAnimationEntity::LocalPosition() const {
    RequireEntity();
    return m_World->GetComponent<LocalTransform>(entity).Position;
}

void VertexAnimationEntity::SetLocalPosition(Engine::Vector3 position) {
    RequireEntity();
    m_World->GetComponentRW<LocalTransform>(entity).Position = position;
}

Engine::Quaternion VertexAnimationEntity::Rotation() const {
    RequireEntity();
    // The entity is passed along with the matrix because a scale of 0 leaves the matrix no
    // rotation to read.
    return Engine::Entities::WorldRotationOf(*m_World, entity, m_World->GetComponent<LocalToWorld>(entity));
}

void VertexAnimationEntity::SetRotation(Engine::Quaternion rotation) {
    RequireEntity();
    m_World->GetComponentRW<LocalTransform>(entity).Rotation = rotation;
}

float VertexAnimationEntity::Scale() const {
    RequireEntity();
    return m_World->GetComponent<LocalTransform>(entity).Scale;
}

void VertexAnimationEntity::SetScale(float scale) {
    RequireEntity();
    m_World->GetComponentRW<LocalTransform>(entity).Scale = scale;
}

void VertexAnimationEntity::SetDirection(Engine::Vector3 direction) {
    RequireEntity();
    // When the direction yields no rotation, the entity keeps the one it has.
    if (const auto rotation = FacingRotation(direction)) {
        m_World->GetComponentRW<LocalTransform>(entity).Rotation = *rotation;
    }
}

void VertexAnimationEntity::LookAt(Engine::Vector3 target) {
    SetDirection(target - Position());
}

void VertexAnimationEntity::SetActive(bool isActive) {
    RequireEntity();
    m_World->SetComponentEnabled<DataActive>(entity, isActive);
}

bool VertexAnimationEntity::IsActive() const {
    RequireEntity();
    return m_World->IsComponentEnabled<DataActive>(entity);
}

// Does nothing while not loaded, where the transform setters throw instead.
void VertexAnimationEntity::PauseAnimation() {
    if (IsLoad()) {
        m_World->GetComponentRW<DataAnimator>(entity).speed = 0;
    }
}

void VertexAnimationEntity::ResumeAnimation() {
    if (IsLoad()) {
        // Sets the speed to 1, whatever it was before the pause.
        m_World->GetComponentRW<DataAnimator>(entity).speed = 1.0f;
    }
}

float VertexAnimationEntity::GetCurrentNormalizedTime() const {
    return IsLoad() ? m_World->GetComponent<DataAnimatorState>(entity).normalizedTime : 0.0f;
}

bool VertexAnimationEntity::HasState(const std::string& stateName) const {
    RequireEntity();
    const auto& states = m_World->GetComponent<DataAnimationStateInfoBlobRef>(entity).data;
    // An entity without a state table has no states; in a table, a negative index means that the
    // id is absent.
    return states && BlobUtils::IndexOf(states->stateIds, Generator::GetAnimStateId(stateName)) >= 0;
}

bool VertexAnimationEntity::IsPlayingAnimation(const std::string& stateName) const {
    RequireEntity();
    return m_World->GetComponent<DataAnimatorState>(entity).stateId == Generator::GetAnimStateId(stateName);
}

// Only files a request, which SystemAnimator carries out. Unknown names are dropped here. With
// randomTimeOffset a state that is already playing is left to play on; without it the request is
// made even for that state.
void VertexAnimationEntity::SetAnimation(const std::string& stateName, bool randomTimeOffset) {
    if (!IsLoad() || !HasState(stateName) || (randomTimeOffset && IsPlayingAnimation(stateName))) {
        return;
    }
    m_World->GetComponentRW<DataAnimatorNextState>(entity).stateId = Generator::GetAnimStateId(stateName);
}

void VertexAnimationEntity::SetIntParameter(const std::string& name, int32_t value) {
    if (!IsLoad()) {
        return;
    }
    const int32_t id = Generator::GetParameterId(name);
    // The values live in the entity's own buffer, so other instances of the asset keep theirs. The
    // loop does not stop at a match: each entry with this id is set.
    for (DataParameterInfoElement& parameter : m_World->GetBuffer<DataParameterInfoElement>(entity)) {
        if (parameter.id == id) {
            parameter.defaultInt = value;
        }
    }
}

void VertexAnimationEntity::SetFloatParameter(const std::string& name, float value) {
    if (!IsLoad()) {
        return;
    }
    const int32_t id = Generator::GetParameterId(name);
    for (DataParameterInfoElement& parameter : m_World->GetBuffer<DataParameterInfoElement>(entity)) {
        if (parameter.id == id) {
            parameter.defaultFloat = value;
        }
    }
}

// Returns the first entry with the id, or -1 when not loaded or not found. A parameter may also
// hold -1 itself, so the result alone does not prove that the name is missing.
int32_t VertexAnimationEntity::GetIntParameter(const std::string& name) const {
    if (!IsLoad()) {
        return -1;
    }
    const int32_t id = Generator::GetParameterId(name);
    for (const DataParameterInfoElement& parameter : m_World->GetComponent<Buffer<DataParameterInfoElement>>(entity)) {
        if (parameter.id == id) {
            return parameter.defaultInt;
        }
    }
    return -1;
}

float VertexAnimationEntity::GetFloatParameter(const std::string& name) const {
    if (!IsLoad()) {
        return -1;
    }
    const int32_t id = Generator::GetParameterId(name);
    for (const DataParameterInfoElement& parameter : m_World->GetComponent<Buffer<DataParameterInfoElement>>(entity)) {
        if (parameter.id == id) {
            return parameter.defaultFloat;
        }
    }
    return -1;
}

namespace {
// Picks the listener list for a value type at compile time. The branches must be `if constexpr`,
// since the lists differ in type and the function can return only one.
template <class Value>
auto& Slot(DataAnimatorEventRegister& events) {
    if constexpr (std::is_same_v<Value, int32_t>) {
        return events.intEventCallback;
    } else if constexpr (std::is_same_v<Value, float>) {
        return events.floatEventCallback;
    } else {
        return events.stringEventCallback;
    }
}
} // namespace

template <class Value>
void VertexAnimationEntity::Register(EventListener<Value> listener) {
    RequireEntity();
    if (!m_World->HasComponent<DataAnimatorEventRegister>(entity)) {
        // The first listener brings the component with it, already filled in.
        DataAnimatorEventRegister events;
        Slot<Value>(events).Add(listener.id, std::move(listener.callback));
        m_World->AddComponent(entity, std::move(events));
        return;
    }
    Slot<Value>(m_World->GetComponentRW<DataAnimatorEventRegister>(entity))
        .Add(listener.id, std::move(listener.callback));
    // The component may have been switched off when its last listener left, and
    // SystemAnimatorEventHandle skips entities on which it is disabled.
    m_World->SetComponentEnabled<DataAnimatorEventRegister>(entity, true);
}

template <class Value>
void VertexAnimationEntity::Unregister(const EventListener<Value>& listener) {
    RequireEntity();
    if (!m_World->HasComponent<DataAnimatorEventRegister>(entity)) {
        return;
    }
    Slot<Value>(m_World->GetComponentRW<DataAnimatorEventRegister>(entity)).Remove(listener.id);
    CheckEnableRegister();
}

// Switches the component off, without removing it, once all three lists are empty. The caller must
// have checked that the entity has the component.
void VertexAnimationEntity::CheckEnableRegister() {
    const auto& events = m_World->GetComponent<DataAnimatorEventRegister>(entity);
    if (events.intEventCallback.Empty() && events.floatEventCallback.Empty() && events.stringEventCallback.Empty()) {
        m_World->SetComponentEnabled<DataAnimatorEventRegister>(entity, false);
    }
}

void VertexAnimationEntity::RegisterEvent(IntEventListener listener) {
    Register(std::move(listener));
}
void VertexAnimationEntity::RegisterEvent(FloatEventListener listener) {
    Register(std::move(listener));
}
void VertexAnimationEntity::RegisterEvent(StringEventListener listener) {
    Register(std::move(listener));
}
void VertexAnimationEntity::UnRegisterEvent(const IntEventListener& listener) {
    Unregister(listener);
}
void VertexAnimationEntity::UnRegisterEvent(const FloatEventListener& listener) {
    Unregister(listener);
}
void VertexAnimationEntity::UnRegisterEvent(const StringEventListener& listener) {
    Unregister(listener);
}

// Stops delivery for the entity but leaves the lists as they are; a later RegisterEvent switches
// the component on again with their contents.
void VertexAnimationEntity::UnRegisterEvent() {
    RequireEntity();
    if (m_World->HasComponent<DataAnimatorEventRegister>(entity)) {
        m_World->SetComponentEnabled<DataAnimatorEventRegister>(entity, false);
    }
}

// Looks a node up in two places. A CPU-driven bone is answered through nodeEntity, with data left
// at its defaults; a baked node through data, with nodeEntity left null. Callers tell the two
// apart by nodeEntity, and a name found in both counts as a bone.
bool VertexAnimationEntity::GetNode(const std::string& nodeName, NodeDataElement& data, Entity& nodeEntity) const {
    data = {};
    nodeEntity = Entity::Null();
    if (!IsLoad() || !m_World->Exists(entity)) {
        return false;
    }
    if (m_World->HasComponent<Buffer<DataCpuDrivenCustomBoneElement>>(entity)) {
        const int32_t id = Generator::GetNodeNameId(nodeName);
        for (const auto& bone : m_World->GetComponent<Buffer<DataCpuDrivenCustomBoneElement>>(entity)) {
            if (bone.nameId == id) {
                nodeEntity = bone.boneEntity;
                return true;
            }
        }
    }
    if (m_World->HasComponent<NodeDataBlobRef>(entity)) {
        if (const auto& nodes = m_World->GetComponent<NodeDataBlobRef>(entity).data) {
            for (size_t i = 0; i < nodes->nodeNames.size(); ++i) {
                if (nodes->nodeNames[i] == nodeName) {
                    data = nodes->nodes[i];
                    return true;
                }
            }
        }
    }
    return false;
}

Engine::Vector3 VertexAnimationEntity::GetNodePos(const std::string& nodeName) const {
    RequireEntity();
    NodeDataElement data;
    Entity node;
    if (GetNode(nodeName, data, node)) {
        if (!node.IsNull()) {
            return m_World->GetComponent<LocalTransform>(node).Position;
        }
        const LocalTransform& root = m_World->GetComponent<LocalTransform>(entity);
        // Takes the baked offset through the root's scale, rotation and position. With the root at
        // (10, 0, 0), unrotated and of scale 2, an offset of (1, 0, 0) gives (12, 0, 0).
        return root.Position + root.Rotation * (root.Scale * data.pos);
    }
    return Position();
}

// Hangs a scene object on a node through a proxy entity parented to the bone, or to the root when
// the node is baked or unknown. The object itself stays outside the entity hierarchy.
void VertexAnimationEntity::AttachTrans(const Engine::Ref<Engine::Transform>& trans, const std::string& nodeName,
                                        Engine::Vector3 localPos, Engine::Quaternion localRot, float localScale,
                                        bool keepGround, bool followRotation, bool scaleWithParent) {
    RequireEntity();
    NodeDataElement data;
    Entity nodeEntity;
    const bool found = GetNode(nodeName, data, nodeEntity);
    const float rootScale = m_World->GetComponent<LocalTransform>(entity).Scale;
    // Against the root's scale, so that the object keeps its own size; a root not yet scaled divides by nothing.
    const auto unscaled = [&](float scale) { return rootScale != 0 ? scale / rootScale : scale; };

    Entity parent = entity;
    Engine::Vector3 position = localPos;
    Engine::Quaternion rotation = localRot;
    float scale = localScale;
    if (found && !nodeEntity.IsNull()) {
        // A bone's pose carries its own scale each frame; its factor here is 1.
        parent = nodeEntity;
        // With a root of scale 2, a localScale of 1 becomes 0.5 here, and the parent's scale
        // brings it back to 1. With scaleWithParent it stays 1 and the object ends up at 2.
        scale = scaleWithParent ? localScale : unscaled(localScale);
    } else if (found) {
        // A baked node has no entity to be a parent, so its pose is folded into the proxy's own
        // transform. For a node at (0, 2, 0) without rotation, a localPos of (0, 0, 1) gives (0,
        // 2, 1).
        position = data.pos + data.rotation * localPos;
        rotation = data.rotation * localRot;
        scale = scaleWithParent ? localScale * data.scale : unscaled(localScale);
    } else {
        scale = scaleWithParent ? localScale : unscaled(localScale);
    }

    trans->SetLocalScale(Engine::Vector3(localScale));
    trans->SetLocalRotation(localRot);
    // One proxy per object: a repeated call leaves the first proxy with its node, offset and
    // flags. To move the object to another node, detach it first.
    if (m_Attached.contains(trans)) {
        return;
    }
    const Entity proxy = m_World->CreateEntity(Generator::GetArchetypeAttachObj(*m_World));
    m_World->SetComponent(proxy, LocalTransform{position, scale, rotation});
    m_World->SetComponent(proxy, Parent{parent});
    // The parent is stored here as well as in Parent, since SystemAttachObject reads this copy to
    // decide whether the proxy should go.
    m_World->SetComponent(proxy, DataAttachObject{parent, trans, keepGround, followRotation});
    m_Attached.emplace(trans, proxy);
}

void VertexAnimationEntity::DeAttachTrans(const Engine::Ref<Engine::Transform>& trans) {
    const auto found = m_Attached.find(trans);
    if (found == m_Attached.end()) {
        return;
    }
    // If the world is gone, there is no proxy left to destroy, but the record is still erased.
    if (!m_WorldAlive.expired()) {
        m_World->DestroyEntity(found->second);
    }
    m_Attached.erase(found);
}

} // namespace EcsVertexAnimation
