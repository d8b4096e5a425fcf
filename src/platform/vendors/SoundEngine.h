#pragma once

#include "base/Bytes.h"
#include "platform/engine/SceneObject.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Vendors {

enum class AudioResult { Success = 1, Fail = 2, InvalidFile = 7, InvalidParameter = 31, PathNotFound = 36 };
/// The middleware's own name for it, such as "AK_Success".
[[nodiscard]] std::string_view ToString(AudioResult result) noexcept;

struct AudioCallbackInfo {
    uint32_t PlayingId = 0;
    Engine::Ref<Engine::SceneObject> Object;
};

/// The audio middleware. Main thread, as are its callbacks, which may come from inside any call that ends a sound.
class SoundEngine {
public:
    using EventCallback = void (*)(void* cookie, uint32_t kind, const AudioCallbackInfo& info);

    static constexpr uint32_t InvalidPlayingId = 0;
    static constexpr uint32_t EndOfEvent = 1;
    static constexpr size_t BankAlignment = 16;

    virtual ~SoundEngine() = default;

    /// The bank is read where it lies, until an UnloadBank has succeeded.
    virtual AudioResult LoadBank(Base::ByteView memory, uint32_t& bankId) = 0;
    virtual AudioResult UnloadBank(uint32_t bankId, const uint8_t* memory) = 0;

    /// Registers the object if need be. `callback` hears the kinds in `flags`, unless the post fails.
    virtual uint32_t PostEvent(const std::string& name, Engine::SceneObject* object, uint32_t flags = 0,
                               EventCallback callback = nullptr, void* cookie = nullptr) = 0;
    virtual void StopAll() = 0;
    virtual void StopAll(Engine::SceneObject& object) = 0;
    [[nodiscard]] virtual bool IsObjectRegistered(const Engine::SceneObject* object) const = 0;

    virtual void SetState(const std::string& group, const std::string& state) = 0;
    virtual void SetSwitch(const std::string& group, const std::string& state, Engine::SceneObject* object) = 0;
    /// Without an object, for all.
    virtual void SetParameter(const std::string& name, float value, Engine::SceneObject* object) = 0;
    virtual void SetCurrentLanguage(const std::string& language) = 0;
    [[nodiscard]] virtual std::string CurrentLanguage() const = 0;
    virtual void SetBasePath(const std::string& path) = 0;
    virtual void AddBasePath(const std::string& path) = 0;
    virtual void Terminate() = 0;
};

/// The middleware finds its objects by these components: one that sounds can play on, and the one that hears them.
class SoundObject final : public Engine::Component {};
class SoundListener final : public Engine::Component {};

} // namespace Vendors
