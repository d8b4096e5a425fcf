#pragma once

#include "platform/engine/SceneObject.h"

#include <string>
#include <string_view>
#include <vector>

namespace KVN {

/// On a background of the logo screen: loads the channel's picture, and hides it while the loading video plays.
class LogoBackground : public Engine::Component {
public:
    using Objects = std::vector<Engine::Ref<Engine::SceneObject>>;

    /// Takes effect at the next Refresh.
    static inline bool DisableBackground = false;

    void Refresh();
    [[nodiscard]] static std::string GetBackgroundPrefabPath(std::string_view channelIdentifier);
    [[nodiscard]] static bool IsChannelOfQV(std::string_view channelIdentifier) noexcept {
        return channelIdentifier.starts_with("qv");
    }
    static void SetActive(const Objects& objects, bool active);

    static void RegisterType();

protected:
    void OnStart() override;

private:
    Objects m_DomesticActiveObjects;
    Objects m_DomesticDeActiveObjects;
    Engine::Ref<Engine::SceneObject> m_Background;
};

/// Publishes itself, so that the game code has a component of the boot scene to run routines on.
class GameActionRunnerOwner : public Engine::Component {
public:
    [[nodiscard]] static Engine::Ref<GameActionRunnerOwner> I() noexcept { return s_Instance; }

    static void RegisterType();

protected:
    void OnCreate() override { s_Instance = this; }

private:
    static inline Engine::Ref<GameActionRunnerOwner> s_Instance;
};

} // namespace KVN
