/*
 * Finds which enabled colliders overlap and tells their scene objects when a contact with a
 * trigger begins, lasts or ends. Each shape is reduced to a Volume, an oriented box grown by a
 * radius, so boxes and capsules share the same tests. Enabling puts a collider in a shared list;
 * UpdateContacts, hooked to the fixed phase, sweeps that list into a new contact set and compares
 * it with the last one. Overlaps and ClosestPoint measure afresh from the transforms and leave the
 * shared state alone.
 */
#include "platform/engine/Collider.h"

#include "base/Immortal.h"
#include "base/reflect/Class.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/SceneObject.h"

#include <algorithm>
#include <set>

namespace Engine {
namespace {

using Volume = Collider::Volume;
/// The older collider first.
using Contact = std::pair<Ref<Collider>, Ref<Collider>>;

struct World {
    std::vector<Ref<Collider>> Colliders;
    std::set<Contact> Contacts;
};

World& State() {
    static Base::Immortal<World> s_State;
    return *s_State;
}

// Multiplying by Axes from the right turns the offset into the box's own axes, where a clamp per
// axis gives the nearest point. A capsule has extent on y alone, so this yields the nearest point
// of its core line.
Vector3 ClosestInBox(const Volume& box, Vector3 point) {
    return box.Center + box.Axes * glm::clamp((point - box.Center) * box.Axes, -box.Extents, box.Extents);
}

/// Half the length of the box's shadow on the axis.
float Reach(const Volume& box, Vector3 axis) {
    // A box with half sizes of 1, turned 45 degrees about z, reaches about 0.71 + 0.71 = 1.41
    // along x. Radius is not included.
    return glm::dot(glm::abs(axis * box.Axes), box.Extents);
}

bool BoxesOverlap(const Volume& a, const Volume& b) {
    // Keeps rounding from separating them along the cross product of parallel edges.
    constexpr float Slack = 1e-5f;
    const auto separates = [&](Vector3 axis) {
        return std::abs(glm::dot(b.Center - a.Center, axis)) > Reach(a, axis) + Reach(b, axis) + Slack;
    };
    for (int i = 0; i < 3; ++i) {
        if (separates(a.Axes[i]) || separates(b.Axes[i])) {
            return false;
        }
        // Boxes that lie edge to edge can be apart though no face axis separates them, so the nine
        // edge pairs are tried too.
        for (int j = 0; j < 3; ++j) {
            if (separates(glm::cross(a.Axes[i], b.Axes[j]))) {
                return false;
            }
        }
    }
    return true;
}

/// The distance to a convex body has one valley along a line, so narrowing in by thirds finds the least.
bool CapsuleOverlaps(const Volume& capsule, const Volume& other) {
    // Each round keeps two thirds of the range, so 32 rounds shrink it to about 2 millionths of
    // its length.
    constexpr int Rounds = 32;
    const auto distanceAt = [&](float height) {
        const Vector3 point = capsule.Center + capsule.Axes[1] * height;
        return glm::distance(point, ClosestInBox(other, point));
    };
    float low = -capsule.Extents.y, high = capsule.Extents.y;
    for (int round = 0; round < Rounds; ++round) {
        const float third = (high - low) / 3;
        if (distanceAt(low + third) < distanceAt(high - third)) {
            high -= third;
        } else {
            low += third;
        }
    }
    return distanceAt(low) <= capsule.Radius + other.Radius;
}

bool VolumesOverlap(const Volume& a, const Volume& b) {
    if (glm::distance(a.Center, b.Center) > glm::length(a.Extents) + a.Radius + glm::length(b.Extents) + b.Radius) {
        return false;
    }
    return a.Radius > 0 ? CapsuleOverlaps(a, b) : b.Radius > 0 ? CapsuleOverlaps(b, a) : BoxesOverlap(a, b);
}

/// Sweeps along x, so that far-apart colliders are never compared.
std::set<Contact> FindContacts() {
    struct Span {
        float Min, Max;
        Collider* Owner;
        Volume Shape;
    };
    std::vector<Span> spans;
    for (const Ref<Collider>& collider : State().Colliders) {
        const Volume shape = collider->WorldVolume();
        const float reach = Reach(shape, Math::Right) + shape.Radius;
        // A NaN would break the ordering that the sort needs, so such a collider gets no contacts
        // in this step.
        if (!std::isnan(shape.Center.x - reach)) {
            spans.push_back({shape.Center.x - reach, shape.Center.x + reach, collider, shape});
        }
    }
    std::ranges::sort(spans, {}, &Span::Min);

    std::set<Contact> contacts;
    for (auto a = spans.begin(); a != spans.end(); ++a) {
        // With spans sorted by Min, the first that begins past a's end rules out the rest: for a
        // from 0 to 2, one starting at 3 ends the loop.
        for (auto b = a + 1; b != spans.end() && b->Min <= a->Max; ++b) {
            if ((a->Owner->IsTrigger || b->Owner->IsTrigger) &&
                a->Owner->GetSceneObject() != b->Owner->GetSceneObject() && VolumesOverlap(a->Shape, b->Shape)) {
                // The fixed order gives a pair one form; otherwise two colliders swapping places
                // along x would look like an exit and a new enter.
                contacts.insert(std::minmax({Ref(a->Owner), Ref(b->Owner)}));
            }
        }
    }
    return contacts;
}

void Tell(const Contact& contact, void (SceneObject::*notify)(Component&)) {
    for (const auto& [self, other] : {contact, Contact(contact.second, contact.first)}) {
        if (self && other) {
            (*self->GetSceneObject().*notify)(*other);
        }
    }
}

void UpdateContacts() {
    // The old set is kept to tell enter, stay and exit apart. Handlers may enable or disable
    // colliders while the loops run, as that changes Colliders and not Contacts.
    const std::set<Contact> before = std::exchange(State().Contacts, FindContacts());
    for (const Contact& contact : before) {
        if (!State().Contacts.contains(contact)) {
            Tell(contact, &SceneObject::NotifyTriggerExit);
        }
    }
    for (const Contact& contact : State().Contacts) {
        Tell(contact, before.contains(contact) ? &SceneObject::NotifyTriggerStay : &SceneObject::NotifyTriggerEnter);
    }
}

} // namespace

void Collider::RegisterType() {
    Reflect::Class<Collider>()
        .Base<Component>()
        .Field("IsTrigger", &Collider::IsTrigger)
        .Field("Center", &Collider::Center);
}

Vector3 Collider::ClosestPoint(Vector3 point) const {
    const Volume volume = WorldVolume();
    return Math::MoveTowards(ClosestInBox(volume, point), point, volume.Radius);
}

bool Collider::Overlaps(const Collider& other) const {
    return VolumesOverlap(WorldVolume(), other.WorldVolume());
}

Collider::Volume Collider::WorldVolume() const {
    const auto transform = GetTransform();
    Volume volume{transform->TransformPoint(Center), glm::mat3_cast(transform->Rotation())};
    Measure(glm::abs(transform->LossyScale()), volume);
    return volume;
}

void Collider::OnEnable() {
    if (State().Colliders.empty()) {
        FrameLoop::On(Phase::Fixed).AddOnce(&UpdateContacts);
    }
    State().Colliders.emplace_back(this);
}

void Collider::OnDisable() {
    // Contacts stays as it is, so the next UpdateContacts misses this collider's pairs and reports
    // their exit.
    std::erase(State().Colliders, Ref(this));
}

void BoxCollider::RegisterType() {
    Reflect::Class<BoxCollider>().Base<Collider>().Field("Size", &BoxCollider::Size);
}

void BoxCollider::Measure(Vector3 scale, Volume& volume) const {
    volume.Extents = glm::abs(Size) * scale / 2.0f;
}

void CapsuleCollider::RegisterType() {
    Reflect::Class<CapsuleCollider>()
        .Base<Collider>()
        .Field("Radius", &CapsuleCollider::Radius)
        .Field("Height", &CapsuleCollider::Height);
}

void CapsuleCollider::Measure(Vector3 scale, Volume& volume) const {
    volume.Radius = std::abs(Radius) * std::max(scale.x, scale.z);
    // Height includes both round ends: radius 0.5 and height 2 at scale 1 leave a core half length
    // of 0.5. A height below twice the radius gives 0, a sphere.
    volume.Extents = {0, std::max(0.0f, std::abs(Height) * scale.y / 2 - volume.Radius), 0};
}

} // namespace Engine
