#pragma once

#include <functional>
#include <memory>
#include <string>

namespace Engine::Entities {

class World;

/// A program's own set-up of the default world, run by the engine in place of its own.
class ICustomBootstrap {
public:
    virtual ~ICustomBootstrap() = default;
    /// True when it has set the world up (made one, made it the default world and placed it in the frame loop): the
    /// engine then adds no systems of its own. False leaves the set-up to the engine.
    virtual bool Initialize(const std::string& defaultWorldName) = 0;
};

/// How the engine makes its default world when it starts.
namespace DefaultWorldInitialization {

constexpr const char* DefaultWorldName = "Default World";

/// The program's bootstrap, made when the default world is first initialised.
void SetCustomBootstrap(std::function<std::unique_ptr<ICustomBootstrap>()> factory);
/// Once per run: the custom bootstrap's set-up, or else a world of that name that the engine owns, makes the default
/// world and updates in each frame, with the transform and drawing systems. Later calls return the default world.
World& Initialize(const std::string& defaultWorldName = DefaultWorldName);

} // namespace DefaultWorldInitialization

} // namespace Engine::Entities
