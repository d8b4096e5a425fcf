#pragma once

#include "platform/entities/DefaultWorldInitialization.h"
#include "platform/entities/World.h"

#include <string>

namespace Q9 {

/// Creates the one game world, makes it the default world and runs it in each frame's update. It creates no systems:
/// the game code places those.
class EcsCustomBootstrap final : public Engine::Entities::ICustomBootstrap {
public:
    /// True: the world is set up. Called once, when the engine initialises its default world.
    bool Initialize(const std::string& defaultWorldName) override;

    /// The world made by Initialize, or null before it.
    [[nodiscard]] static Engine::Entities::World* GameWorld() noexcept;
};

} // namespace Q9
