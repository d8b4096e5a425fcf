#pragma once

#include "base/Event.h"
#include "base/Immortal.h"

#include <cstdint>
#include <memory>
#include <utility>

namespace KVN {

/// What the game code knows of the player.
class IPlayerInfoProvider {
public:
    virtual ~IPlayerInfoProvider() = default;

    [[nodiscard]] virtual int64_t PlayerID() const = 0;
    [[nodiscard]] virtual int32_t ServerID() const = 0;
    [[nodiscard]] virtual bool IsLogin() const = 0;
    [[nodiscard]] virtual float PayTotal() const = 0;
};

/// The members of the application object that the layers below it use. GameApp inherits them.
class GameAppBase {
public:
    /// The application is going to the background.
    static inline Base::Event<> ApplicationPauseEvent;

    /// Null until the game code gives one.
    [[nodiscard]] static std::shared_ptr<IPlayerInfoProvider> PlayerInfo() { return Provider(); }
    static void SetPlayerInfoProvider(std::shared_ptr<IPlayerInfoProvider> provider) {
        Provider() = std::move(provider);
    }

private:
    static std::shared_ptr<IPlayerInfoProvider>& Provider() {
        static Base::Immortal<std::shared_ptr<IPlayerInfoProvider>> s_Provider;
        return *s_Provider;
    }
};

} // namespace KVN
