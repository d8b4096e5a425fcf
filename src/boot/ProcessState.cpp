#include "boot/ProcessState.h"

#include "base/Immortal.h"

namespace KVN::Boot {

Base::Renewals& ProcessStates() {
    static Base::Immortal<Base::Renewals> s_States;
    return *s_States;
}

void StartAfresh() {
    ProcessStates().RenewAll();
}

} // namespace KVN::Boot
