#include "platform/engine/Transform.h"

#include "base/reflect/Class.h"
#include "platform/engine/Scene.h"
#include "platform/engine/SceneObject.h"

#include <algorithm>

namespace Engine {
namespace {

uint64_t s_LastChange = 1;

Vector3 ReciprocalOrZero(Vector3 v) {
    const auto invert = [](float value) { return std::abs(value) > 1e-20f ? 1 / value : 0; };
    return {invert(v.x), invert(v.y), invert(v.z)};
}

/// How much `matrix` stretches each axis of a frame that `rotation` orients.
Vector3 StretchAlong(Quaternion rotation, const glm::mat3& matrix) {
    const glm::mat3 unrotated = glm::mat3_cast(glm::conjugate(rotation)) * matrix;
    return {unrotated[0][0], unrotated[1][1], unrotated[2][2]};
}

} // namespace

Ref<Transform> Transform::Root() noexcept {
    return m_Parent ? m_Parent->Root() : Ref(this);
}

bool Transform::IsChildOf(const Transform* ancestor) const noexcept {
    return this == ancestor || (m_Parent && m_Parent->IsChildOf(ancestor));
}

bool Transform::CanMoveUnder(const Transform* parent) const {
    const SceneObject& object = *GetSceneObject();
    if (parent == m_Parent || object.IsBeingDestroyed()) {
        return false;
    }
    const auto refuse = [&](const char* reason) {
        throw Base::InvalidOperationException("'" + Name() + "' cannot become a child of '" + parent->Name() +
                                              "': " + reason);
    };
    if (parent == nullptr) {
        return true;
    }
    if (parent->IsChildOf(this)) {
        refuse("it would be its own ancestor.");
    }
    if (parent->IsBeingDestroyed() || parent->GetSceneObject()->IsBeingDestroyed()) {
        refuse("that object is being destroyed.");
    }
    if (parent->m_SceneObject->IsInert() != object.IsInert()) {
        refuse("only one of them is in a scene.");
    }
    return true;
}

void Transform::SetParent(Transform* parent, bool keepWorldPlacement) {
    if (!CanMoveUnder(parent)) {
        return;
    }
    SceneObject& object = *m_SceneObject;
    object.NotifyParentChanging();
    // The hooks may have changed the hierarchy.
    if (!IsAlive() || !CanMoveUnder(parent)) {
        return;
    }
    const Transform* previous = m_Parent;
    if (keepWorldPlacement) {
        const Vector3 position = Position();
        const Quaternion rotation = Rotation();
        const Vector3 scale = LossyScale();
        Relink(parent, object.m_Scene);
        SetRotation(rotation);
        SetLossyScale(scale);
        SetPosition(position);
    } else {
        Relink(parent, object.m_Scene);
    }
    object.RefreshActivity();
    object.NotifyParentChanged();
    for (const Transform* affected : {previous, static_cast<const Transform*>(parent)}) {
        if (affected != nullptr) {
            affected->m_SceneObject->NotifyChildrenChanged();
        }
    }
}

std::vector<Transform*>* Transform::Siblings() const noexcept {
    if (m_Parent != nullptr) {
        return &m_Parent->m_Children;
    }
    return m_SceneObject && m_SceneObject->m_Scene ? &m_SceneObject->m_Scene->m_Roots : nullptr;
}

void Transform::Unlink() {
    if (std::vector<Transform*>* siblings = Siblings()) {
        // From the back, where the short-lived objects are.
        if (const auto found = std::find(siblings->rbegin(), siblings->rend(), this); found != siblings->rend()) {
            siblings->erase(std::next(found).base());
        }
    }
    m_Parent = nullptr;
}

void Transform::Relink(Transform* parent, Scene* scene) {
    Unlink();
    m_Parent = parent;
    m_SceneObject->SetSceneBelow(parent ? parent->m_SceneObject->m_Scene : scene);
    if (std::vector<Transform*>* siblings = Siblings()) {
        siblings->push_back(this);
    }
    MarkChanged();
    OnReparented();
}

Ref<Transform> Transform::GetChild(int index) const {
    if (index < 0 || index >= ChildCount()) {
        throw Base::ArgumentOutOfRangeException("'" + Name() + "' has no child " + std::to_string(index) + ".");
    }
    return m_Children[static_cast<size_t>(index)];
}

Ref<Transform> Transform::Find(std::string_view path) {
    if (path.empty()) {
        return this;
    }
    const std::string_view name = path.substr(0, path.find('/'));
    const std::string_view rest = path.substr(std::min(name.size() + 1, path.size()));
    if (name == "..") {
        return m_Parent ? m_Parent->Find(rest) : nullptr;
    }
    for (Transform* child : m_Children) {
        if (const Ref<Transform> found = child->Name() == name ? child->Find(rest) : nullptr) {
            return found;
        }
    }
    return nullptr;
}

int Transform::SiblingIndex() const noexcept {
    const std::vector<Transform*>* siblings = Siblings();
    return siblings ? static_cast<int>(std::ranges::find(*siblings, this) - siblings->begin()) : 0;
}

void Transform::SetSiblingIndex(int index) {
    std::vector<Transform*>* siblings = Siblings();
    if (siblings == nullptr || !IsAlive()) {
        return;
    }
    const int last = static_cast<int>(siblings->size()) - 1;
    const int from = SiblingIndex();
    const int to = index < 0 || index > last ? last : index;
    if (from == to) {
        return;
    }
    siblings->erase(siblings->begin() + from);
    siblings->insert(siblings->begin() + to, this);
    if (m_Parent != nullptr) {
        m_Parent->m_SceneObject->NotifyChildrenChanged();
    }
}

void Transform::SetLocalPosition(Vector3 position) {
    if (std::exchange(m_LocalPosition, position) != position) {
        MarkChanged();
    }
}

void Transform::SetLocalRotation(Quaternion rotation) {
    // A rotation that is of unit length but for rounding is kept bit for bit, so that copies compare equal.
    if (!Math::Approximately(glm::length(rotation), 1)) {
        rotation = glm::normalize(rotation);
    }
    if (std::exchange(m_LocalRotation, rotation) != rotation) {
        MarkChanged();
    }
}

void Transform::SetLocalScale(Vector3 scale) {
    if (std::exchange(m_LocalScale, scale) != scale) {
        MarkChanged();
    }
}

Vector3 Transform::Position() const {
    return m_Parent ? m_Parent->TransformPoint(LocalPosition()) : LocalPosition();
}

void Transform::SetPosition(Vector3 position) {
    SetLocalPosition(m_Parent ? m_Parent->InverseTransformPoint(position) : position);
}

Quaternion Transform::Rotation() const noexcept {
    return m_Parent ? m_Parent->Rotation() * m_LocalRotation : m_LocalRotation;
}

void Transform::SetRotation(Quaternion rotation) {
    SetLocalRotation(m_Parent ? glm::conjugate(m_Parent->Rotation()) * rotation : rotation);
}

Vector3 Transform::LossyScale() const {
    return m_Parent ? StretchAlong(Rotation(), glm::mat3(LocalToWorldMatrix())) : m_LocalScale;
}

void Transform::SetLossyScale(Vector3 scale) {
    if (m_Parent != nullptr) {
        const glm::mat3 unscaled = glm::mat3(m_Parent->LocalToWorldMatrix()) * glm::mat3_cast(m_LocalRotation);
        scale *= ReciprocalOrZero(StretchAlong(Rotation(), unscaled));
    }
    SetLocalScale(scale);
}

Matrix4 Transform::LocalToWorldMatrix() const {
    return m_Parent ? m_Parent->LocalToWorldMatrix() * LocalMatrix() : LocalMatrix();
}

Matrix4 Transform::WorldToLocalMatrix() const {
    return {Vector4(InverseTransformVector(Math::Right), 0), Vector4(InverseTransformVector(Math::Up), 0),
            Vector4(InverseTransformVector(Math::Forward), 0), Vector4(InverseTransformPoint(Vector3(0)), 1)};
}

Vector3 Transform::TransformPoint(Vector3 local) const {
    const Vector3 inParent = LocalPosition() + m_LocalRotation * (m_LocalScale * local);
    return m_Parent ? m_Parent->TransformPoint(inParent) : inParent;
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    const Vector3 inParent = m_Parent ? m_Parent->InverseTransformPoint(world) : world;
    return ReciprocalOrZero(m_LocalScale) * (glm::conjugate(m_LocalRotation) * (inParent - LocalPosition()));
}

Vector3 Transform::InverseTransformVector(Vector3 world) const {
    const Vector3 inParent = m_Parent ? m_Parent->InverseTransformVector(world) : world;
    return ReciprocalOrZero(m_LocalScale) * (glm::conjugate(m_LocalRotation) * inParent);
}

uint64_t Transform::ChangeStamp() const noexcept {
    return m_Parent ? std::max(m_ChangedAt, m_Parent->ChangeStamp()) : m_ChangedAt;
}

void Transform::MarkChanged() noexcept {
    m_ChangedAt = ++s_LastChange;
}

void Transform::RegisterType() {
    Reflect::Class<Transform>("Engine.Transform")
        .Base<Component>()
        .StoredProperty("LocalPosition", &Transform::LocalPosition, &Transform::SetLocalPosition)
        .StoredProperty("LocalRotation", &Transform::LocalRotation, &Transform::SetLocalRotation)
        .StoredProperty("LocalScale", &Transform::LocalScale, &Transform::SetLocalScale)
        .Property("LocalEulerAngles", &Transform::LocalEulerAngles, &Transform::SetLocalEulerAngles)
        .Property("Position", &Transform::Position, &Transform::SetPosition)
        .Property("Parent", &Transform::Parent)
        .Property("ChildCount", &Transform::ChildCount)
        .Method("GetChild", &Transform::GetChild)
        .Method("Find", &Transform::Find);
}

} // namespace Engine
