#include "sdk/core/runtime/RunState.h"

#include "base/Immortal.h"

namespace NYX {

Base::Renewals& Detail::RunStates() {
    static Base::Immortal<Base::Renewals> s_States;
    return *s_States;
}

void ForgetRun() {
    Detail::RunStates().RenewAll();
}

} // namespace NYX
