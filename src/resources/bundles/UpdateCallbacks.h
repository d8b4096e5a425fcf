#pragma once

#include "base/async/Task.h"
#include "content/download/RetrieveResult.h"

#include <functional>

namespace KVN::ResourceManagement {

/// What a content update tells its caller. Each may be empty.
using UpdateProgressCallback = std::function<void(float downloadedBytes, float totalBytes)>;
using UpdateFinishedCallback = std::function<void()>;
/// The retry waits for the task, so the player can be asked first.
using UpdateErrorCallback = std::function<Base::Task<>(RetrieveResult result)>;

} // namespace KVN::ResourceManagement
