/*
 * Lowers the drawing rate while there is no input, through one of two implementations that either
 * skip rendered frames or slow the frame loop. Execute sets a style, its rate and the count-down;
 * Update, run once a frame, then moves between the full and the reduced rate as the style demands.
 * Init has to come first, because Execute does nothing without an implementation.
 */
#include "app/quality/OnDemandRendingMgr.h"

#include "app/quality/GameQuality.h"
#include "base/Immortal.h"
#include "base/Numeric.h"
#include "platform/engine/Time.h"
#include "platform/ui/input/Input.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace KVN {
namespace {

using Engine::Time;

constexpr int IdleFrameRate = 30;
constexpr Mode ChosenMode = Mode::OnDemandRending;

struct State {
    std::unique_ptr<IOnDemandRending> Implementation;
    EDemandRendingStyle Style = EDemandRendingStyle::None;
    std::optional<std::string> ExclusiveName;
};

State& GetState() {
    static Base::Immortal<State> s_State;
    return *s_State;
}

std::unique_ptr<IOnDemandRending> MakeImplementation(Mode mode) {
    if (mode == Mode::TargetFrameRate) {
        return std::make_unique<OnDemandRendingTargetFrameRate>();
    }
    return std::make_unique<OnDemandRending>();
}

void OnQualityChanged(GameQuality::RenderQuality, GameQuality::RenderQuality) {
    OnDemandRendingMgr::DefaultStyle();
}

/// Says whether the time is up.
bool CountDown() {
    OnDemandRendingMgr::g_fTimeLeft -= Time::DeltaTime();
    return OnDemandRendingMgr::g_fTimeLeft <= 0;
}

void FollowInput(IOnDemandRending& rendering) {
    if (Engine::Input::IsHeld(Engine::MouseButton::Left) || Engine::Input::TouchCount() > 0) {
        rendering.SetRenderInterval();
        OnDemandRendingMgr::g_fTimeLeft = OnDemandRendingMgr::DEFAULT_ON_DEMAND_RENDING_TIME;
        return;
    }
    // The order matters: the time runs down only while the rate is not yet reduced. At a target of
    // 60, a touch sets the interval to 1 and the time to 2 seconds; once these have passed without
    // input the interval becomes 2, and the count-down stops.
    if (const int reduced = rendering.CalculateOptimizedFrame(); rendering.NowFrameParam() != reduced && CountDown()) {
        rendering.SetFrameParam(reduced);
    }
}

} // namespace

void IOnDemandRending::Execute(EDemandRendingStyle eStyle, float) {
    if (eStyle == EDemandRendingStyle::None) {
        SetRenderInterval();
    } else {
        SetFrameParam(CalculateOptimizedFrame());
    }
}

int OnDemandRending::NowFrameParam() const {
    return Time::RenderInterval();
}

void OnDemandRending::SetFrameParam(int param) {
    Time::SetRenderInterval(param);
}

int OnDemandRending::CalculateOptimizedFrame() const {
    // A target of 60 gives 2, so every second frame is drawn; 30 gives 1, which is the full rate.
    // A target of 10 would round to 0, and the lower bound makes it 1.
    return std::max(1, Base::RoundToInt(static_cast<float>(Time::TargetFrameRate()) / IdleFrameRate));
}

void OnDemandRendingTargetFrameRate::SetRenderInterval() {
    SetFrameParam(GameQuality::GetDefaultTargetRate());
}

int OnDemandRendingTargetFrameRate::NowFrameParam() const {
    return Time::TargetFrameRate();
}

void OnDemandRendingTargetFrameRate::SetFrameParam(int param) {
    // Goes straight to the engine and not through GameQuality::SetTargetFrameRate, which would
    // record the reduced rate as the default and lose the full one.
    Time::SetTargetFrameRate(param);
}

int OnDemandRendingTargetFrameRate::CalculateOptimizedFrame() const {
    return IdleFrameRate;
}

void OnDemandRendingMgr::Init() {
    GetState().Implementation = MakeImplementation(ChosenMode);
    DefaultStyle();
    GameQuality::QualityChanged.AddOnce(&OnQualityChanged);
}

void OnDemandRendingMgr::DeInit() {
    GameQuality::QualityChanged.Remove(&OnQualityChanged);
}

void OnDemandRendingMgr::Update() {
    State& state = GetState();
    // The style leaves None only in Execute, which needs an implementation, so the pointer is set
    // whenever this branch is taken.
    if (state.Style == EDemandRendingStyle::CheckInput) {
        FollowInput(*state.Implementation);
    } else if (state.Style == EDemandRendingStyle::TimeLeft && CountDown()) {
        // Execute ignores this while a name holds exclusivity. The style then stays TimeLeft with
        // its time used up, so the call is repeated each frame and takes effect once exclusivity
        // ends.
        DefaultStyle();
    }
}

void OnDemandRendingMgr::Execute(EDemandRendingStyle eStyle, float fDurationTime) {
    State& state = GetState();
    if (state.Implementation && !state.ExclusiveName) {
        state.Implementation->Execute(eStyle, fDurationTime);
        state.Style = eStyle;
        g_fTimeLeft = fDurationTime;
    }
}

void OnDemandRendingMgr::SetRenderInterval() {
    if (const auto& rendering = GetState().Implementation) {
        rendering->SetRenderInterval();
    }
}

void OnDemandRendingMgr::EnableExclusive(std::string strExclusiveName) {
    // The name is not compared with anything: a second call replaces it, and a single
    // DisableExclusive ends exclusivity for whoever asked.
    GetState().ExclusiveName = std::move(strExclusiveName);
}

void OnDemandRendingMgr::DisableExclusive() {
    GetState().ExclusiveName.reset();
}

} // namespace KVN
