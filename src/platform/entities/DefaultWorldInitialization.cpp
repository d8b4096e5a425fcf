#include "platform/entities/DefaultWorldInitialization.h"

#include "base/Immortal.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/Time.h"
#include "platform/entities/EntitiesGraphics.h"
#include "platform/entities/Transforms.h"
#include "platform/entities/World.h"

namespace Engine::Entities {
namespace {

struct InitializationState {
    std::function<std::unique_ptr<ICustomBootstrap>()> Factory;
    bool Done = false;
    // The world the engine made itself, when no bootstrap did; it lives for the whole run.
    std::unique_ptr<World> Owned;
};

// Never destroyed: the default world lives for the whole run, and at exit the type registry and the worker threads
// that its destruction would need may already be gone.
InitializationState& State() {
    static Base::Immortal<InitializationState> s_State;
    return *s_State;
}

World& MakeOwnWorld(const std::string& name) {
    InitializationState& state = State();
    state.Owned = std::make_unique<World>(name);
    World* world = state.Owned.get();
    world->CreateSystem<LocalToWorldSystem>();
    world->CreateSystem<EntitiesGraphicsSystem>();
    World::SetDefaultGameObjectInjectionWorld(world);
    FrameLoop::On(Phase::Update).Add([world] {
        if (State().Owned.get() == world) {
            world->Update(Time::DeltaTime());
        }
    });
    return *world;
}

} // namespace

void DefaultWorldInitialization::SetCustomBootstrap(std::function<std::unique_ptr<ICustomBootstrap>()> factory) {
    State().Factory = std::move(factory);
}

World& DefaultWorldInitialization::Initialize(const std::string& defaultWorldName) {
    InitializationState& state = State();
    if (state.Done) {
        if (World* world = World::DefaultGameObjectInjectionWorld()) {
            return *world;
        }
        throw EntityException("The default world was initialised but no longer exists.");
    }
    state.Done = true;
    if (state.Factory) {
        const std::unique_ptr<ICustomBootstrap> bootstrap = state.Factory();
        if (bootstrap && bootstrap->Initialize(defaultWorldName)) {
            if (World* world = World::DefaultGameObjectInjectionWorld()) {
                return *world;
            }
            throw EntityException("The custom bootstrap said it set the default world up, but made none default.");
        }
    }
    return MakeOwnWorld(defaultWorldName);
}

} // namespace Engine::Entities
