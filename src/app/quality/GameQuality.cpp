/*
 * Keeps the current render quality in one shared State and turns it into shader detail, screen
 * resolution, frame rate and the engine's quality index. Init picks the saved level, or the
 * device's default, and hands it to SetQuality, which stores it, applies it, saves it if asked and
 * then announces it. The apply helpers take the level from State and not from a parameter, so it
 * must be stored there before they run.
 */
#include "app/quality/GameQuality.h"

#include "app/device/PlatformUtil.h"
#include "app/quality/QualityConfig.h"
#include "app/quality/QualityHandlers.h"
#include "base/Immortal.h"
#include "base/Numeric.h"
#include "platform/engine/Log.h"
#include "platform/engine/Preferences.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Time.h"
#include "platform/render/Rendering.h"
#include "platform/render/Shader.h"

#include <algorithm>

namespace KVN {
namespace {

using Engine::Preferences;
using Level = GameQuality::RenderQuality;

constexpr int FullFrameRate = 60;
constexpr int ReducedFrameRate = 30;
constexpr float TopLevel = static_cast<float>(Level::VeryHighQuality);

struct LevelSettings {
    int ShaderDetail;
    int MaxScreenWidth;
};
// Indexed by the level's number, so the rows must keep the order of the enum, from LowQuality at 0
// to VeryHighQuality at 3. Undefined is -1 and has no row, which is why SetQuality turns it away
// before anything is applied.
constexpr LevelSettings Levels[] = {{300, 1280}, {400, 1280}, {500, 1920}, {600, 1920}};

struct State {
    const int RawScreenWidth = Engine::Screen::Width();
    const int RawScreenHeight = Engine::Screen::Height();
    bool IsInit = false;
    Level Current = Level::Undefined;
    int DefaultTargetRate = FullFrameRate;
    Detail::QualityHandlers Handlers;

    [[nodiscard]] int Index() const noexcept { return static_cast<int>(Current); }
};

State& GetState() {
    static Base::Renewable<State> s_State(Detail::QualityStates());
    return *s_State;
}

bool IsLevel(Level quality) {
    return quality >= Level::LowQuality && quality <= Level::VeryHighQuality;
}

// A full disk must not keep a change that has been applied from being announced.
void Save(std::string_view key, int value) {
    Preferences::SetInt(key, value);
    Engine::LogExceptions(&Preferences::Save);
}

} // namespace

Base::Renewals& Detail::QualityStates() {
    static Base::Immortal<Base::Renewals> s_States;
    return *s_States;
}

void GameQuality::StartAfresh() {
    Detail::QualityStates().RenewAll();
}

void GameQuality::Init() {
    if (GetState().IsInit) {
        return;
    }
    const auto saved = static_cast<Level>(Preferences::GetInt(GameQualityPrefKey, -1));
    // A number outside 0 to 3, such as the -1 that stands for a missing entry, gives way to the
    // device's default.
    const Level level = IsLevel(saved) ? saved : GetDefaultQualityEnum();
    // Read first, because applying the level saves the level's own rate.
    const int rate = Preferences::GetInt(TargetFrameRatePrefKey, QualityToFrameRate(level));
    // Set before the level is applied, because listeners told by SetQuality may call Quality,
    // which runs Init again; with the flag set, that inner call returns at once.
    GetState().IsInit = true;
    SetQuality(level, true);
    // With HighQuality and a saved rate of 60, the call above sets and saves 30, and this one puts
    // 60 back.
    SetTargetFrameRate(rate, true);
}

Level GameQuality::Quality() {
    Init();
    return GetState().Current;
}

int GameQuality::TargetFrameRate() {
    Init();
    return Engine::Time::TargetFrameRate();
}

void GameQuality::SetQuality(Level quality, bool saveToPrefs) {
    if (!IsLevel(quality)) {
        D::Error("[GameQuality] There is no quality level {0}.", static_cast<int>(quality));
        return;
    }
    State& state = GetState();
    if (quality == state.Current) {
        return;
    }
    const Level to = PlatformUtil::IsPC() ? Level::VeryHighQuality : quality;
    const Level from = std::exchange(state.Current, to);
    ApplyQuality(saveToPrefs);
    if (saveToPrefs) {
        Save(GameQualityPrefKey, static_cast<int>(to));
    }
    // Comes last so that listeners find the new settings in force: OnDemandRendingMgr, for one,
    // reacts by working out its render interval from the target rate that ApplyQuality has just
    // set.
    NotifyQualityChanged(from, to);
}

void GameQuality::SetTargetFrameRate(int targetFrameRate, bool saveToPrefs) {
    const int rate = PlatformUtil::IsPC() ? FullFrameRate : targetFrameRate;
    Engine::Time::SetTargetFrameRate(rate);
    // Kept apart from the engine's own rate, which OnDemandRendingTargetFrameRate can lower
    // directly; it reads this value to get back to the full rate.
    GetState().DefaultTargetRate = rate;
    if (saveToPrefs) {
        Save(TargetFrameRatePrefKey, rate);
    }
}

int GameQuality::GetDefaultTargetRate() {
    return GetState().DefaultTargetRate;
}

int GameQuality::QualityToFrameRate(Level quality) noexcept {
    return quality == Level::VeryHighQuality ? FullFrameRate : ReducedFrameRate;
}

int GameQuality::RawScreenWidth() {
    return GetState().RawScreenWidth;
}

int GameQuality::RawScreenHeight() {
    return GetState().RawScreenHeight;
}

std::string GameQuality::UsingVariant() {
    const auto config = Settings::ProjectSettings::Get<QualityConfig>();
    return config ? Preferences::GetString(VariantPrefKey, config->defaultVariant) : std::string();
}

void GameQuality::SetUsingVariant(std::string_view variant) {
    Preferences::SetString(VariantPrefKey, variant);
}

bool GameQuality::ChangeVariantByQuality() {
    const auto config = Settings::ProjectSettings::Get<QualityConfig>();
    // Current is read without running Init, so until a level is set the lookup is made with
    // Undefined. If nothing is found, the variant in use stays as it was.
    const std::string* variant = config ? config->VariantMap.Find(GetState().Current) : nullptr;
    if (variant) {
        SetUsingVariant(*variant);
    }
    return variant != nullptr;
}

void GameQuality::RegisterQualityChangeHandler(IGameQualityChangeHandler* handler) {
    if (handler) {
        GetState().Handlers.AddUnique(handler);
    }
}

void GameQuality::UnregisterQualityChangeHandler(IGameQualityChangeHandler* handler) {
    GetState().Handlers.Remove(handler);
}

Level GameQuality::NormalizedValueToGameQuality(float normalizedValue) noexcept {
    // 0.4 becomes 1.2 and rounds to 1, MediumQuality. Clamping first keeps an input of 1.5 at 3
    // instead of 4.5, which would be no level.
    return static_cast<Level>(Base::RoundToInt(std::clamp(normalizedValue, 0.0f, 1.0f) * TopLevel));
}

float GameQuality::GameQualityToNormalizedValue(Level quality) noexcept {
    return std::clamp(static_cast<float>(quality) / TopLevel, 0.0f, 1.0f);
}

void GameQuality::ApplyQuality(bool saveToPrefs) {
    ApplyQualityShader();
    ApplyQualityScreen();
    ApplyQualityFPS(saveToPrefs);
    Engine::Rendering::SetQualityIndex(GetState().Index());
}

void GameQuality::ApplyQualityShader() {
    const int level = GetState().Index();
    Engine::Shader::SetMaximumDetail(Levels[level].ShaderDetail);
    Engine::Shader::Globals().SetFloat("_Quality", static_cast<float>(level));
}

void GameQuality::ApplyQualityScreen() {
    const State& state = GetState();
    // Scales from the raw size and not from the last result, so rounding does not pile up over
    // several changes. At LowQuality a 2340 x 1080 screen gets the width 1280 and a height of
    // 590.77, rounded up to 591; a screen 1080 wide is under every limit and keeps its size.
    const int width = std::min(state.RawScreenWidth, Levels[state.Index()].MaxScreenWidth);
    const float height = static_cast<float>(width) * static_cast<float>(state.RawScreenHeight) /
                         static_cast<float>(state.RawScreenWidth);
    Engine::Screen::SetResolution(width, Base::CeilToInt(height), true);
}

void GameQuality::ApplyQualityFPS(bool saveToPrefs) {
    SetTargetFrameRate(QualityToFrameRate(GetState().Current), saveToPrefs);
}

void GameQuality::NotifyQualityChanged(Level from, Level to) {
    QualityChanged.Raise(from, to);
    Detail::Announce(GetState().Handlers, from, to);
}

} // namespace KVN
