#pragma once

#include "host/simulated/vendors/VendorStandIn.h"
#include "platform/vendors/SoundEngine.h"

#include <map>
#include <optional>

namespace Simulated {

/// Makes no sound, but reads banks in place on every post and ends events by the clock. A bank is text: a line
/// "BANK name", then for each event a line "event seconds", "event loop", or "event otherEvent" for one that stops it.
class SoundEngine final : public Vendors::SoundEngine, public VendorStandIn<SoundEngine> {
public:
    bool RefuseUnloads = false;

    /// Their names, in the order they were loaded or posted.
    [[nodiscard]] std::vector<std::string> LoadedBanks() const;
    [[nodiscard]] std::vector<std::string> PlayingEvents() const;
    /// The value last set, on whichever object.
    [[nodiscard]] std::optional<float> Parameter(const std::string& name) const;

    Vendors::AudioResult LoadBank(Base::ByteView memory, uint32_t& bankId) override;
    Vendors::AudioResult UnloadBank(uint32_t bankId, const uint8_t* memory) override;
    uint32_t PostEvent(const std::string& name, Engine::SceneObject* object, uint32_t flags, EventCallback callback,
                       void* cookie) override;
    void StopAll() override;
    void StopAll(Engine::SceneObject& object) override;
    bool IsObjectRegistered(const Engine::SceneObject* object) const override;
    void SetState(const std::string& group, const std::string& state) override { Note("SetState", group, state); }
    void SetSwitch(const std::string& group, const std::string& state, Engine::SceneObject* object) override;
    void SetParameter(const std::string& name, float value, Engine::SceneObject* object) override;
    void SetCurrentLanguage(const std::string& language) override { m_Language = language; }
    std::string CurrentLanguage() const override { return m_Language; }
    void SetBasePath(const std::string& path) override { Note("SetBasePath", path); }
    void AddBasePath(const std::string& path) override { Note("AddBasePath", path); }
    void Terminate() override;

private:
    struct Bank {
        uint32_t Id;
        std::string_view Text;
    };

    struct Voice {
        uint32_t Id;
        uint32_t BankId;
        /// Within its bank's memory.
        std::string_view Event;
        Engine::Ref<Engine::SceneObject> Object;
        double EndTime;
        /// Null unless the end was asked for.
        EventCallback OnEnd;
        void* Cookie;
    };

    void Update();
    template <class Predicate>
    void EndVoices(Predicate ends);

    std::vector<Bank> m_Banks;
    std::vector<Voice> m_Voices;
    std::map<std::string, float> m_Parameters;
    std::string m_Language = "English(US)";
    uint32_t m_LastId = 0;
};

} // namespace Simulated
