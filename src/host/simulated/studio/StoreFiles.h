// What the simulated stores share: a list of purchases kept in a JSON file as a store keeps them, and listeners
// called back on a worker thread, as the stores' own libraries do.
#pragma once

#include "base/Value.h"
#include "host/simulated/DeviceThreads.h"
#include "platform/java/Object.h"

#include <filesystem>
#include <string>

namespace Simulated {

/// The list in the file; empty when there is none or it holds something else.
[[nodiscard]] Base::ValueList ReadStoreList(const std::filesystem::path& file);
/// Replaces the file whole, making its folder when needed.
void WriteStoreList(const std::filesystem::path& file, const Base::ValueList& list);

/// Calls the listener's method on a worker. Nothing for a null listener.
template <class... Args>
void CallLater(const Java::Object& listener, std::string method, Args... arguments) {
    if (listener) {
        DeviceThreads::PostToWorker(
            [listener, method = std::move(method), arguments...] { listener.Call(method, arguments...); });
    }
}

} // namespace Simulated
