/*
 * Walks a scene object, its descendants or its ancestors and hands each component to a visitor
 * until one answers true. The public lookups by reflected type go through OfType, which collects
 * matches with Search and stops at a limit. Lookups of a single component are the same search with
 * a limit of 1, so they return the first match in walking order.
 */
#include "platform/engine/ComponentQueries.h"

#include "platform/engine/SceneObject.h"

#include <algorithm>

namespace Engine {
namespace {

// A count that found.size() cannot reach, so the search runs to its end.
constexpr size_t NoLimit = SIZE_MAX;

Ref<Component> FirstOf(const std::vector<Ref<Component>>& components) {
    return components.empty() ? nullptr : components.front();
}

/// An unregistered class is still a Component, but the registry cannot say what else it is.
bool IsOfType(const Component& component, const Reflect::Type& type) {
    const Reflect::Type* own = Reflect::Find(typeid(component));
    return (own != nullptr && own->IsA(type)) || type.Info() == typeid(Component);
}

} // namespace

// Answers true if the visitor ended the search, which lets the recursive calls stop the levels
// above them. On no object there is nothing to visit, and the answer is false.
bool ComponentQueries::Search(Scope scope, bool includeInactive, Visitor visit, void* context) const {
    if (m_SceneObject == nullptr) {
        return false;
    }
    const auto visitComponents = [&](const SceneObject& object) {
        return std::ranges::any_of(object.Components(),
                                   [&](Component* component) { return visit(component, context); });
    };
    if (visitComponents(*m_SceneObject)) {
        return true;
    }
    if (scope == Scope::Children) {
        // Each child's own Search visits that child first and then goes deeper. A child that is
        // switched off is not entered, so its whole branch is left out, even descendants whose own
        // switch is on.
        return std::ranges::any_of(m_SceneObject->GetTransform()->ChildView(), [&](const Transform* child) {
            return (includeInactive || child->m_SceneObject->ActiveSelf()) &&
                   child->Search(scope, includeInactive, visit, context);
        });
    }
    if (scope == Scope::Parents) {
        // Unlike the walk down, an ancestor that is switched off loses only its own components;
        // the climb goes on past it.
        for (const Transform* above = m_SceneObject->GetTransform()->Parent(); above; above = above->Parent()) {
            if ((includeInactive || above->m_SceneObject->ActiveSelf()) && visitComponents(*above->m_SceneObject)) {
                return true;
            }
        }
    }
    return false;
}

std::vector<Ref<Component>> ComponentQueries::OfType(const Reflect::Type& type, Scope scope, bool includeInactive,
                                                     size_t limit) const {
    std::vector<Ref<Component>> found;
    // The limit must be at least 1, since it is compared for equality after a match has been
    // added.
    auto collect = [&](Component* component) {
        if (IsOfType(*component, type)) {
            found.emplace_back(component);
        }
        return found.size() == limit;
    };
    // A lambda without captures converts to the plain function pointer that Search takes; the
    // state travels through `context`. The pointer to `collect` is good because Search returns
    // before `collect` goes out of scope.
    const Visitor visit = [](Component* component, void* context) {
        return (*static_cast<decltype(collect)*>(context))(component);
    };
    Search(scope, includeInactive, visit, &collect);
    return found;
}

Ref<Component> ComponentQueries::GetComponent(const Reflect::Type& type) const {
    // Self looks at one object only, so the `true` for includeInactive has no effect.
    return FirstOf(OfType(type, Scope::Self, true, 1));
}

Ref<Component> ComponentQueries::GetComponentInChildren(const Reflect::Type& type, bool includeInactive) const {
    return FirstOf(OfType(type, Scope::Children, includeInactive, 1));
}

Ref<Component> ComponentQueries::GetComponentInParent(const Reflect::Type& type, bool includeInactive) const {
    return FirstOf(OfType(type, Scope::Parents, includeInactive, 1));
}

std::vector<Ref<Component>> ComponentQueries::GetComponents(const Reflect::Type& type) const {
    return OfType(type, Scope::Self, true, NoLimit);
}

std::vector<Ref<Component>> ComponentQueries::GetComponentsInChildren(const Reflect::Type& type,
                                                                      bool includeInactive) const {
    return OfType(type, Scope::Children, includeInactive, NoLimit);
}

std::vector<Ref<Component>> ComponentQueries::GetComponentsInParent(const Reflect::Type& type,
                                                                    bool includeInactive) const {
    return OfType(type, Scope::Parents, includeInactive, NoLimit);
}

} // namespace Engine
