#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

#include <span>
#include <string_view>

namespace Engine {

class Scene;

/// A scene object's place in the hierarchy and in space. World values are worked out from the local ones on demand,
/// so a derived class may compute its local position from anything, its parent included.
class Transform : public Component {
public:
    [[nodiscard]] Ref<Transform> Parent() const noexcept { return m_Parent; }
    [[nodiscard]] Ref<Transform> Root() noexcept;
    /// Becomes the last child, or a root for null. Throws InvalidOperationException for a parent below itself.
    void SetParent(Transform* parent, bool keepWorldPlacement = true);
    /// Also true for itself.
    [[nodiscard]] bool IsChildOf(const Transform* ancestor) const noexcept;

    [[nodiscard]] int ChildCount() const noexcept { return static_cast<int>(m_Children.size()); }
    /// Throws ArgumentOutOfRangeException.
    [[nodiscard]] Ref<Transform> GetChild(int index) const;
    /// A view that any change of the children invalidates; Children() is a copy that is safe to walk meanwhile.
    [[nodiscard]] std::span<Transform* const> ChildView() const noexcept { return m_Children; }
    [[nodiscard]] std::vector<Ref<Transform>> Children() const { return {m_Children.begin(), m_Children.end()}; }
    /// The descendant at an "a/b/c" path, active or not; ".." goes up. Itself for an empty path.
    [[nodiscard]] Ref<Transform> Find(std::string_view path);

    [[nodiscard]] int SiblingIndex() const noexcept;
    /// An index out of range means last.
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling() { SetSiblingIndex(-1); }

    [[nodiscard]] virtual Vector3 LocalPosition() const { return m_LocalPosition; }
    virtual void SetLocalPosition(Vector3 position);
    [[nodiscard]] Quaternion LocalRotation() const noexcept { return m_LocalRotation; }
    void SetLocalRotation(Quaternion rotation);
    [[nodiscard]] Vector3 LocalEulerAngles() const noexcept { return Math::ToEuler(m_LocalRotation); }
    void SetLocalEulerAngles(Vector3 degrees) { SetLocalRotation(Math::FromEuler(degrees)); }
    [[nodiscard]] Vector3 LocalScale() const noexcept { return m_LocalScale; }
    void SetLocalScale(Vector3 scale);

    [[nodiscard]] Vector3 Position() const;
    void SetPosition(Vector3 position);
    [[nodiscard]] Quaternion Rotation() const noexcept;
    void SetRotation(Quaternion rotation);
    [[nodiscard]] Vector3 EulerAngles() const noexcept { return Math::ToEuler(Rotation()); }
    void SetEulerAngles(Vector3 degrees) { SetRotation(Math::FromEuler(degrees)); }
    /// The world scale, as nearly as three numbers can tell it under a rotated, unevenly scaled parent.
    [[nodiscard]] Vector3 LossyScale() const;

    [[nodiscard]] Vector3 Up() const noexcept { return Rotation() * Math::Up; }
    [[nodiscard]] Vector3 Forward() const noexcept { return Rotation() * Math::Forward; }
    void SetForward(Vector3 direction) { SetRotation(Math::LookRotation(direction)); }
    void LookAt(Vector3 point, Vector3 up = Math::Up) { SetRotation(Math::LookRotation(point - Position(), up)); }

    [[nodiscard]] Matrix4 LocalMatrix() const { return Math::Compose(LocalPosition(), m_LocalRotation, m_LocalScale); }
    [[nodiscard]] Matrix4 LocalToWorldMatrix() const;
    /// An axis that is scaled to nothing maps to 0.
    [[nodiscard]] Matrix4 WorldToLocalMatrix() const;
    [[nodiscard]] Vector3 TransformPoint(Vector3 local) const;
    [[nodiscard]] Vector3 InverseTransformPoint(Vector3 world) const;
    [[nodiscard]] Vector3 InverseTransformVector(Vector3 world) const;
    [[nodiscard]] Vector3 TransformDirection(Vector3 local) const noexcept { return Rotation() * local; }
    [[nodiscard]] Vector3 InverseTransformDirection(Vector3 world) const noexcept {
        return glm::conjugate(Rotation()) * world;
    }

    /// Whether it or an ancestor has moved since the flag was last cleared.
    [[nodiscard]] bool HasChanged() const noexcept { return ChangeStamp() > m_SeenAt; }
    void SetHasChanged(bool changed) noexcept { m_SeenAt = changed ? 0 : ChangeStamp(); }
    /// Grows whenever it or an ancestor moves: for caches, which must not share the one flag above.
    [[nodiscard]] uint64_t ChangeStamp() const noexcept;

    static void RegisterType();

protected:
    void MarkChanged() noexcept;
    /// The parent is another, or has been replaced. Unlike the component hooks it runs on inactive and inert objects
    /// too, and before the world placement is restored.
    virtual void OnReparented() {}

private:
    friend class Scene;
    friend class SceneObject;

    [[nodiscard]] bool CanBeDestroyedAlone() const noexcept override { return false; }
    /// The list it stands in: its parent's children or its scene's roots. Null for an inert root.
    [[nodiscard]] std::vector<Transform*>* Siblings() const noexcept;
    void Unlink();
    /// Moves it to the end of `parent`'s children or, without one, of `scene`'s roots. Runs no component hook.
    void Relink(Transform* parent, Scene* scene);
    [[nodiscard]] bool CanMoveUnder(const Transform* parent) const;
    void SetLossyScale(Vector3 scale);

    Transform* m_Parent = nullptr;
    std::vector<Transform*> m_Children;
    Vector3 m_LocalPosition{0};
    Quaternion m_LocalRotation{1, 0, 0, 0};
    Vector3 m_LocalScale{1};
    uint64_t m_ChangedAt = 1;
    uint64_t m_SeenAt = 0;
};

} // namespace Engine
