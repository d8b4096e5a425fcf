#pragma once

#include "platform/engine/Ref.h"

#include <vector>

namespace Engine {

class Component;
class SceneObject;

/// The search for components, by class, interface or reflected type, that scene objects and components share.
/// A search of children (depth first) or parents begins with the object itself, whether or not that is active, and
/// passes over other objects that are switched off unless `includeInactive` is set.
class ComponentQueries {
public:
    template <class T>
    [[nodiscard]] Ref<T> GetComponent() const {
        return First<T>(Scope::Self, true);
    }
    template <class T>
    [[nodiscard]] Ref<T> GetComponentInChildren(bool includeInactive = false) const {
        return First<T>(Scope::Children, includeInactive);
    }
    template <class T>
    [[nodiscard]] Ref<T> GetComponentInParent(bool includeInactive = false) const {
        return First<T>(Scope::Parents, includeInactive);
    }
    template <class T>
    [[nodiscard]] std::vector<Ref<T>> GetComponents() const {
        return All<T>(Scope::Self, true);
    }
    template <class T>
    [[nodiscard]] std::vector<Ref<T>> GetComponentsInChildren(bool includeInactive = false) const {
        return All<T>(Scope::Children, includeInactive);
    }
    template <class T>
    [[nodiscard]] std::vector<Ref<T>> GetComponentsInParent(bool includeInactive = false) const {
        return All<T>(Scope::Parents, includeInactive);
    }

    [[nodiscard]] Ref<Component> GetComponent(const Reflect::Type& type) const;
    [[nodiscard]] Ref<Component> GetComponentInChildren(const Reflect::Type& type, bool includeInactive = false) const;
    [[nodiscard]] Ref<Component> GetComponentInParent(const Reflect::Type& type, bool includeInactive = false) const;
    [[nodiscard]] std::vector<Ref<Component>> GetComponents(const Reflect::Type& type) const;
    [[nodiscard]] std::vector<Ref<Component>> GetComponentsInChildren(const Reflect::Type& type,
                                                                      bool includeInactive = false) const;
    [[nodiscard]] std::vector<Ref<Component>> GetComponentsInParent(const Reflect::Type& type,
                                                                    bool includeInactive = false) const;

protected:
    ComponentQueries() = default;
    ~ComponentQueries() = default;

    /// Where searches begin; null for a component that is on no object.
    SceneObject* m_SceneObject = nullptr;

private:
    enum class Scope { Self, Children, Parents };
    /// Answers true to end the search.
    using Visitor = bool (*)(Component* component, void* context);

    bool Search(Scope scope, bool includeInactive, Visitor visit, void* context) const;
    std::vector<Ref<Component>> OfType(const Reflect::Type& type, Scope scope, bool includeInactive,
                                       size_t limit) const;

    template <class T>
    Ref<T> First(Scope scope, bool includeInactive) const {
        T* found = nullptr;
        const Visitor visit = [](auto* component, void* result) {
            return (*static_cast<T**>(result) = dynamic_cast<T*>(component)) != nullptr;
        };
        Search(scope, includeInactive, visit, &found);
        return found;
    }

    template <class T>
    std::vector<Ref<T>> All(Scope scope, bool includeInactive) const {
        std::vector<Ref<T>> found;
        const Visitor visit = [](auto* component, void* results) {
            if (T* match = dynamic_cast<T*>(component)) {
                static_cast<std::vector<Ref<T>>*>(results)->emplace_back(match);
            }
            return false;
        };
        Search(scope, includeInactive, visit, &found);
        return found;
    }
};

} // namespace Engine
