/*
 * Clones scene hierarchies and single assets by saving the fields of the source and loading them
 * into new objects. A hierarchy is first built inert, then its fields are filled in, and only then
 * is it woken under its parent and placed. A map from each source object to its copy turns inner
 * references and finds the object to return. If a step up to the waking throws, the unfinished
 * hierarchy is destroyed.
 */
#include "platform/engine/assets/Instantiate.h"

#include "platform/engine/assets/StoredObjects.h"

#include <unordered_map>

namespace Engine {
namespace {

constexpr const char* CloneSuffix = "(Clone)";

/// Copies a hierarchy into an inert one: objects first, then fields, with their references turned to the copies.
class Cloner {
public:
    explicit Cloner(const SceneObject& source) : m_Root(SceneObject::CreateInert(source.Name() + CloneSuffix)) {
        try {
            CopyStructure(source, *m_Root);
            // Fields wait until the whole structure exists, since a component may refer to a child
            // that is copied after it.
            for (const Ref<Component>& component : m_Components) {
                CopyFields(*component);
            }
        } catch (...) {
            // A constructor that throws gets no destructor call, so the half-built copy has to be
            // destroyed here.
            DestroyImmediate(m_Root);
            throw;
        }
    }

    [[nodiscard]] Ref<SceneObject> Root() const noexcept { return m_Root; }
    [[nodiscard]] Ref<Object> CopyOf(const Object& source) const { return m_Copies.at(&source); }

private:
    void CopyStructure(const SceneObject& source, SceneObject& copy) {
        m_Copies.emplace(&source, &copy);
        copy.SetActive(source.ActiveSelf());
        copy.SetLayer(source.Layer());
        copy.SetTag(source.Tag());
        for (Component* component : source.Components()) {
            const std::type_info& type = typeid(*component);
            // The copy already has its Transform, which is only entered in the map; adding one
            // would give it a second.
            m_Copies.emplace(component, type == typeid(Transform) ? Ref<Component>(copy.GetTransform())
                                                                  : copy.AddComponent(Reflect::Get(type)));
            // These are the source's components; CopyFields looks up the copy of each.
            m_Components.emplace_back(component);
        }
        for (const Transform* child : source.GetTransform()->ChildView()) {
            const Ref<SceneObject> childCopy = SceneObject::CreateInert(child->Name());
            childCopy->GetTransform()->SetParent(copy.GetTransform(), false);
            CopyStructure(*child->GetSceneObject(), *childCopy);
        }
    }

    void CopyFields(Component& source) const {
        Base::Value fields = Detail::SaveFields(source);
        // Only the saved values are changed, not the source. A target without an entry in the map
        // lies outside the hierarchy and keeps its reference.
        Detail::ForEachReference(fields, [this](Base::Value& place, Object& target) {
            if (const auto copy = m_Copies.find(&target); copy != m_Copies.end()) {
                place = Reflect::Save(copy->second);
            }
        });
        Detail::LoadFields(*CopyOf(source), fields.AsMap());
    }

    Ref<SceneObject> m_Root;
    std::vector<Ref<Component>> m_Components;
    std::unordered_map<const Object*, Ref<Object>> m_Copies;
};

Ref<Object> CloneAsset(Object& source) {
    const Base::ValueMap fields = Detail::SaveFields(source);
    std::unique_ptr<Object> copy = Reflect::Get(typeid(source)).New<Object>();
    copy->SetName(source.Name() + CloneSuffix);
    Detail::LoadFields(*copy, fields);
    return Adopt(std::move(copy));
}

using Placer = std::function<void(Transform& clone, const Transform& source)>;

Ref<Object> CloneAndPlace(Object* source, Transform* parent, const Placer& place) {
    if (source == nullptr || !source->IsAlive()) {
        throw Base::ArgumentNullException("The object to instantiate is missing.");
    }
    const auto* component = dynamic_cast<Component*>(source);
    // For a component the whole object that holds it is cloned, and the last line answers with
    // that component's copy. What is neither a component nor a scene object is cloned as an asset,
    // where parent and placement play no part.
    const SceneObject* top = component ? component->GetSceneObject().Get() : dynamic_cast<SceneObject*>(source);
    if (top == nullptr) {
        return CloneAsset(*source);
    }

    const Cloner cloner(*top);
    const Ref<SceneObject> root = cloner.Root();
    // Switched off while it is placed, so that its first hooks see it where it belongs.
    const bool active = root->ActiveSelf();
    // An active source with a placer is woken switched off, placed, and then switched on; without
    // a placer it is woken active. An inactive source stays off throughout.
    root->SetActive(active && !place);
    try {
        root->Wake(parent);
    } catch (...) {
        DestroyImmediate(root);
        throw;
    }
    if (place && root) {
        place(*root->GetTransform(), *top->GetTransform());
        root->SetActive(active);
    }
    return cloner.CopyOf(*source);
}

void TakeWorldPlacement(Transform& clone, const Transform& source) {
    clone.SetPosition(source.Position());
    clone.SetRotation(source.Rotation());
    const Vector3 outer = clone.Parent() ? clone.Parent()->LossyScale() : Vector3(1);
    Vector3 scale = source.LossyScale();
    for (int axis = 0; axis < Vector3::length(); ++axis) {
        // The local scale is what the parent's scale multiplies back to the source's: 6 under a
        // parent of 2 becomes 3. A parent scale of 0 cannot be divided by, so that axis gets 0.
        scale[axis] = outer[axis] != 0 ? scale[axis] / outer[axis] : 0;
    }
    clone.SetLocalScale(scale);
}

} // namespace

Ref<Object> Detail::Clone(Object* source, Transform* parent, bool keepWorldPlacement) {
    // An empty Placer tests as false, which lets CloneAndPlace skip the placing and the switching
    // off.
    return CloneAndPlace(source, parent, keepWorldPlacement ? Placer(&TakeWorldPlacement) : Placer());
}

Ref<Object> Detail::CloneAt(Object* source, Vector3 position, Quaternion rotation, Transform* parent) {
    // Capturing by reference holds because the placer is called before CloneAndPlace returns. The
    // scale is left as it was cloned.
    return CloneAndPlace(source, parent, [&](Transform& clone, const Transform&) {
        clone.SetPosition(position);
        clone.SetRotation(rotation);
    });
}

} // namespace Engine
