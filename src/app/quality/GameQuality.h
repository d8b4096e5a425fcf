#pragma once

#include "base/Event.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace KVN {

class IGameQualityChangeHandler;

/// The render quality: chosen from the device's facts, kept in the preferences, applied to the engine and announced.
/// A PC always runs at the highest level and 60 frames a second. Main thread only.
class GameQuality {
public:
    enum class RenderQuality : int32_t { Undefined = -1, LowQuality, MediumQuality, HighQuality, VeryHighQuality };

    /// Both the equality and the hash of a table keyed by level.
    struct RenderQualityComparer {
        bool operator()(RenderQuality a, RenderQuality b) const noexcept { return a == b; }
        size_t operator()(RenderQuality quality) const noexcept { return static_cast<size_t>(quality); }
    };

    static constexpr std::string_view GameQualityPrefKey = "GameQualityCacheVal";
    static constexpr std::string_view TargetFrameRatePrefKey = "TargetFrameRateCacheVal";
    static constexpr std::string_view VariantPrefKey = "CurrentQualityVariant";

    /// From, to. Raised before the registered handlers are told.
    static inline Base::Event<RenderQuality, RenderQuality> QualityChanged;
    /// The reasons for the last default level, as bits.
    static inline uint32_t DefaultQualityCheckCode = 0;

    /// Once: applies the saved level and frame rate, or else the device's.
    static void Init();
    /// Forgets the level, the redirect and every handler, so that the next use starts as the first of a new process
    /// would, from the preferences and the screen as they are then; for code (and tests) that starts over while the
    /// process goes on. No handler may be alive meanwhile.
    static void StartAfresh();
    /// These two run Init first.
    [[nodiscard]] static RenderQuality Quality();
    [[nodiscard]] static int TargetFrameRate();

    /// Also sets the level's frame rate. What is no level is refused with an error line.
    static void SetQuality(RenderQuality quality, bool saveToPrefs = true);
    static void SetTargetFrameRate(int targetFrameRate, bool saveToPrefs = true);
    /// The rate last set here, whatever has lowered the engine's since.
    [[nodiscard]] static int GetDefaultTargetRate();
    [[nodiscard]] static int QualityToFrameRate(RenderQuality quality) noexcept;

    /// What the device can bear.
    static RenderQuality GetDefaultQualityEnum();
    static RenderQuality GetDefaultQuality() { return GetDefaultQualityEnum(); }

    /// The screen's size before any level changed it.
    [[nodiscard]] static int RawScreenWidth();
    [[nodiscard]] static int RawScreenHeight();

    /// The name of the content variant; empty without a QualityConfig record.
    [[nodiscard]] static std::string UsingVariant();
    static void SetUsingVariant(std::string_view variant);
    /// Chooses the variant that the record gives the current level, and says whether there is one.
    static bool ChangeVariantByQuality();

    /// A handler must be unregistered before it is destroyed. Both may be called during an announcement.
    static void RegisterQualityChangeHandler(IGameQualityChangeHandler* handler);
    static void UnregisterQualityChangeHandler(IGameQualityChangeHandler* handler);

    /// For a slider from 0 to 1.
    [[nodiscard]] static RenderQuality NormalizedValueToGameQuality(float normalizedValue) noexcept;
    [[nodiscard]] static float GameQualityToNormalizedValue(RenderQuality quality) noexcept;

private:
    static void ApplyQuality(bool saveToPrefs);
    static void ApplyQualityShader();
    static void ApplyQualityScreen();
    static void ApplyQualityFPS(bool saveToPrefs);
    static void NotifyQualityChanged(RenderQuality from, RenderQuality to);
};

class IGameQualityChangeHandler {
public:
    virtual ~IGameQualityChangeHandler() = default;

    virtual void OnQualityChanged(GameQuality::RenderQuality from, GameQuality::RenderQuality to) = 0;
};

} // namespace KVN
