#pragma once

#include "base/async/Task.h"
#include "content/download/RetrieveResult.h"

#include <functional>

namespace KVN::ResourceManagement {

/// What a content update tells its caller. Each may be empty.
using UpdateProgressCallback = std::function<void(float downloadedBytes, float totalBytes)>;
using UpdateFinishedCallback = std::function<void()>;
/// The retry waits for the task, so the player can be asked first: it is to end once the player chose to retry. The
/// update takes a task that is still running when the callback returns as the player's answer, so a refusal of the
/// device that may pass (no room, an I/O error) is tried again after it without spending a try, however often it
/// comes. A task that has ended when the callback returns asks nobody and spends a try. One that only waits a frame or
/// so counts as the player's answer: a disk that stays full is then tried about once a frame until it has room.
using UpdateErrorCallback = std::function<Base::Task<>(RetrieveResult result)>;

} // namespace KVN::ResourceManagement
