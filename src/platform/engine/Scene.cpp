/*
 * Keeps the shared record of loaded scenes, the active one and the persistent one, and empties a
 * scene when it is destroyed. Create adds to the list, and TearDown takes the scene out again
 * before it destroys the roots. The persistent scene is stored apart from the list, so All and
 * Find pass over it and SetActive refuses it.
 */
#include "platform/engine/Scene.h"

#include "base/Immortal.h"
#include "platform/engine/Log.h"

#include <algorithm>

namespace Engine {
namespace {

struct State {
    std::vector<Ref<Scene>> Listed;
    Ref<Scene> Active;
    Ref<Scene> Persistent;
};

State& Get() {
    static Base::Immortal<State> s_State;
    return *s_State;
}

} // namespace

Ref<Scene> Scene::CreateUnlisted(std::string name) {
    const auto scene = Adopt(std::unique_ptr<Scene>(new Scene())).As<Scene>();
    scene->SetName(std::move(name));
    return scene;
}

Ref<Scene> Scene::Create(std::string name, std::string path) {
    const Ref<Scene> scene = CreateUnlisted(std::move(name));
    scene->m_Path = std::move(path);
    return Get().Listed.emplace_back(scene);
}

Ref<Scene> Scene::Active() {
    State& state = Get();
    if (!state.Active) {
        // Create appends in order, so front() is the oldest scene. With A and B listed and A
        // unloaded while active, the next call picks B.
        state.Active = state.Listed.empty() ? Create("Untitled") : state.Listed.front();
    }
    return state.Active;
}

void Scene::SetActive(Scene& scene) {
    if (std::ranges::count(Get().Listed, scene.InstanceId(), &Ref<Scene>::Id) == 0) {
        throw Base::ArgumentException("The scene '" + scene.Name() +
                                      "' is not loaded, so it cannot be the active one.");
    }
    Get().Active = &scene;
}

Ref<Scene> Scene::Persistent() {
    State& state = Get();
    if (!state.Persistent) {
        state.Persistent = CreateUnlisted("Persistent");
    }
    return state.Persistent;
}

std::vector<Ref<Scene>> Scene::All() {
    return Get().Listed;
}

Ref<Scene> Scene::Find(std::string_view name) {
    for (const Ref<Scene>& scene : Get().Listed) {
        // A scene made without a path has an empty one, which an empty name would otherwise match.
        if (scene->Name() == name || (!name.empty() && scene->m_Path == name)) {
            return scene;
        }
    }
    return nullptr;
}

std::vector<Ref<SceneObject>> Scene::Roots() const {
    std::vector<Ref<SceneObject>> roots;
    for (const Transform* root : m_Roots) {
        roots.push_back(root->GetSceneObject());
    }
    return roots;
}

void Scene::MoveHere(SceneObject& root) {
    if (root.IsInert() || root.IsBeingDestroyed() || root.m_Transform->m_Parent != nullptr || IsBeingDestroyed()) {
        throw Base::ArgumentException("'" + root.Name() + "' cannot move to the scene '" + Name() + "'.");
    }
    if (root.m_Scene != this) {
        root.m_Transform->Relink(nullptr, this);
    }
}

void Scene::UnloadOthers() {
    // Throws for an unlisted scene before anything is destroyed. The loop then walks a copy,
    // because each unload shortens the real list.
    SetActive(*this);
    for (const Ref<Scene>& scene : All()) {
        if (scene != this) {
            DestroyImmediate(scene);
        }
    }
}

bool Scene::CanBeDestroyedAlone() const noexcept {
    // Compares with the stored handle, since Persistent() would create the scene just to answer.
    return Get().Persistent != this;
}

void Scene::TearDown() {
    // Unlisted first, so that what the last hooks create goes to a scene that stays.
    State& state = Get();
    std::erase(state.Listed, this);
    if (state.Active == this) {
        state.Active = nullptr;
    }
    // Those hooks may also make new roots of children, and move roots to safety.
    for (bool destroyedAny = true; std::exchange(destroyedAny, false);) {
        // Each pass takes a fresh copy of the roots, and a pass that destroys none ends the loop.
        // A child that a hook detaches in pass one is destroyed in pass two.
        for (const Ref<SceneObject>& root : Roots()) {
            if (root && root->m_Scene == this && !root->IsBeingDestroyed()) {
                DestroyImmediate(root);
                destroyedAny = true;
            }
        }
    }
    RaiseLogged(Unloaded, *this);
}

} // namespace Engine
