#include "world/bootstrap/EcsCustomBootstrap.h"

#include "base/Immortal.h"
#include "core/log/D.h"
#include "platform/engine/FrameLoop.h"
#include "platform/engine/Time.h"

#include <memory>

namespace Q9 {

namespace {
// Lives for the whole run and is never destroyed: at exit the type registry and the worker threads that its
// destruction would need may already be gone.
std::unique_ptr<Engine::Entities::World>& Stored() {
    static Base::Immortal<std::unique_ptr<Engine::Entities::World>> s_World;
    return *s_World;
}

/// How many worlds Initialize has made. A replaced world's frame hook stays, and stays silent: it compares this rather
/// than the address, which the next world may take.
uint64_t& WorldsMade() {
    static uint64_t s_Made = 0;
    return s_Made;
}
} // namespace

bool EcsCustomBootstrap::Initialize(const std::string& defaultWorldName) {
    auto& stored = Stored();
    stored = std::make_unique<Engine::Entities::World>(defaultWorldName);
    Engine::Entities::World* world = stored.get();
    Engine::Entities::World::SetDefaultGameObjectInjectionWorld(world);
    Engine::FrameLoop::On(Engine::Phase::Update).Add([world, made = ++WorldsMade()] {
        if (WorldsMade() == made) {
            world->Update(Engine::Time::DeltaTime());
        }
    });
    KVN_LOG_IN("Initialize", "EcsCustomBootstrap:" + defaultWorldName + ".");
    return true;
}

Engine::Entities::World* EcsCustomBootstrap::GameWorld() noexcept {
    return Stored().get();
}

} // namespace Q9
