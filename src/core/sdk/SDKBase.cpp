/*
 * Names a wrapper by its run-time class and hands its main-thread calls to SDKManager.
 */
#include "core/sdk/SDKBase.h"

#include "base/TypeName.h"
#include "core/sdk/SDKManager.h"

namespace KVN {

std::string SDKBase::Name() const {
    return Base::ShortTypeName(typeid(*this));
}

void SDKBase::RunOnMainThread(SDKAction action) {
    SDKManager::RunOnMainThread(std::move(action));
}

} // namespace KVN
