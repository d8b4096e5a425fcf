#pragma once

#include <string>

namespace KVN {

enum class EDemandRendingStyle {
    /// The full rate.
    None,
    /// The reduced rate.
    Always,
    /// The reduced rate for a time, then the default style.
    TimeLeft,
    /// The full rate while there is input and for a while after it.
    CheckInput,
};

/// Names the two ways to draw less.
enum class Mode { TargetFrameRate, OnDemandRending };

/// A way to draw less, by one engine setting: the frame parameter.
class IOnDemandRending {
public:
    virtual ~IOnDemandRending() = default;

    /// The full rate for None, else the reduced one.
    virtual void Execute(EDemandRendingStyle eStyle, float fDurationTime);
    /// The full rate.
    virtual void SetRenderInterval() = 0;
    [[nodiscard]] virtual int NowFrameParam() const = 0;
    virtual void SetFrameParam(int param) = 0;
    /// The parameter of the reduced rate.
    [[nodiscard]] virtual int CalculateOptimizedFrame() const = 0;
};

/// Keeps the frame loop at its rate, and draws only some of the frames.
class OnDemandRending final : public IOnDemandRending {
public:
    void SetRenderInterval() override { SetFrameParam(1); }
    [[nodiscard]] int NowFrameParam() const override;
    void SetFrameParam(int param) override;
    [[nodiscard]] int CalculateOptimizedFrame() const override;
};

/// Slows the frame loop.
class OnDemandRendingTargetFrameRate final : public IOnDemandRending {
public:
    void SetRenderInterval() override;
    [[nodiscard]] int NowFrameParam() const override;
    void SetFrameParam(int param) override;
    [[nodiscard]] int CalculateOptimizedFrame() const override;
};

/// Draws about 30 images a second while nobody touches the screen. A change of quality brings back the default style.
/// Before Init nothing has an effect. Main thread only.
class OnDemandRendingMgr {
public:
    /// For the game code's own use.
    static inline int DEFAULT_RENDER_FRAME_INTERVAL = 2;
    /// Seconds at the full rate after the last input.
    static inline float DEFAULT_ON_DEMAND_RENDING_TIME = 2;
    /// Seconds left of the current count-down.
    static inline float g_fTimeLeft = 0;

    static void Init();
    /// Stops following the quality; the rate stays as it is.
    static void DeInit();
    /// For the application object, once a frame.
    static void Update();

    static void Execute(EDemandRendingStyle eStyle, float fDurationTime);
    static void DefaultStyle() { Execute(EDemandRendingStyle::CheckInput, 1); }
    static void Close() { Execute(EDemandRendingStyle::None, 1); }
    /// The full rate now; the style and its count-down go on.
    static void SetRenderInterval();

    /// Changes of style are ignored between these two.
    static void EnableExclusive(std::string strExclusiveName);
    static void DisableExclusive();
};

} // namespace KVN
