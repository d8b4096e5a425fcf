#pragma once

#include "base/async/Task.h"

#include <concepts>
#include <memory>
#include <string>
#include <utility>

namespace KVN::GameState {

/// What the state machine asks of a main state.
class IGState {
public:
    virtual ~IGState() = default;

    virtual Base::Task<> Prepare() = 0;
    [[nodiscard]] virtual bool Prepared() const = 0;
    [[nodiscard]] virtual bool NeedLoading() const = 0;
    virtual Base::Task<> Enter() = 0;
    virtual void Update() = 0;
    virtual void LateUpdate() = 0;
    virtual void Exit() = 0;
    virtual void ResetGS() = 0;
    virtual void Abort() = 0;
};

/// The base of every main game state. An override usually calls the operation it replaces.
class GSBase : public IGState, public std::enable_shared_from_this<GSBase> {
public:
    enum class GSStatus { Hang, Prepared, Enter, Exit };

    /// Makes a state and gives it its first OnProgressing(0), which a constructor cannot. A state made in another way
    /// gets that call when it is queued.
    template <std::derived_from<GSBase> T, class... Args>
    [[nodiscard]] static std::shared_ptr<T> Create(Args&&... args) {
        auto state = std::make_shared<T>(std::forward<Args>(args)...);
        static_cast<GSBase&>(*state).FinishCreation();
        return state;
    }

    /// The class's short name.
    [[nodiscard]] virtual std::string Name() const;
    /// Once true, the loading progress speeds up.
    [[nodiscard]] bool Prepared() const final { return m_Prepared; }
    [[nodiscard]] bool NeedLoading() const final { return m_NeedLoading; }

    /// Each takes one frame.
    Base::Task<> Prepare() override;
    Base::Task<> Enter() override;
    void Update() override {}
    /// Advances the loading progress.
    void LateUpdate() override;
    void Exit() override { status = GSStatus::Exit; }
    /// Exits, unless it has, and starts over.
    void ResetGS() override;
    void Abort() override { m_Prepared = true; }

protected:
    explicit GSBase(bool needLoading) noexcept : m_NeedLoading(needLoading) {}

    void SetPrepared(bool prepared) noexcept { m_Prepared = prepared; }
    /// From 0 to 100, for a state that needs loading.
    virtual void OnProgressing(float /*progress*/) {}

    GSStatus status = GSStatus::Hang;

private:
    friend class GameStateManager;

    void FinishCreation();
    void RestartProgress();

    bool m_Prepared = false;
    bool m_NeedLoading;
    bool m_Created = false;
    float m_Progress = 0;
    float m_Step = 1;
    mutable std::string m_Name;
};

using StatePtr = std::shared_ptr<GSBase>;

} // namespace KVN::GameState
