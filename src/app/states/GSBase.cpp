/*
 * Keeps a main state's status and a loading progress that counts LateUpdate calls rather than
 * measuring work. It grows by a step and jumps to 100 once the status is Enter or Exit.
 */
#include "app/states/GSBase.h"

#include "base/TypeName.h"
#include "platform/engine/Waits.h"

#include <algorithm>

namespace KVN::GameState {

constexpr float FullProgress = 100;

std::string GSBase::Name() const {
    if (m_Name.empty()) {
        m_Name = Base::ShortTypeName(typeid(*this));
    }
    return m_Name;
}

Base::Task<> GSBase::Prepare() {
    co_await Engine::NextFrame();
    status = GSStatus::Prepared;
}

Base::Task<> GSBase::Enter() {
    co_await Engine::NextFrame();
    status = GSStatus::Enter;
}

void GSBase::LateUpdate() {
    if (!m_NeedLoading || m_Progress >= FullProgress) {
        return;
    }
    if (status == GSStatus::Enter || status == GSStatus::Exit) {
        m_Progress = FullProgress;
    } else {
        // Unprepared, each call adds the current step, at first 1. Once prepared the step doubles
        // before it is added, so from 0 the reports are 2, 6, 14, 30, 62 and 100, the sum of 126
        // being capped.
        m_Step *= m_Prepared ? 2.0f : 1.0f;
        m_Progress += m_Step;
    }
    OnProgressing(std::min(m_Progress, FullProgress));
}

void GSBase::ResetGS() {
    if (status != GSStatus::Exit) {
        Exit();
    }
    status = GSStatus::Hang;
    m_Prepared = false;
    RestartProgress();
}

void GSBase::FinishCreation() {
    if (!std::exchange(m_Created, true)) {
        RestartProgress();
    }
}

void GSBase::RestartProgress() {
    if (m_NeedLoading) {
        m_Step = 1;
        m_Progress = 0;
        OnProgressing(0);
    }
}

} // namespace KVN::GameState
