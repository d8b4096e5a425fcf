#pragma once

#include "base/async/Task.h"
#include "content/download/RetrieveResult.h"
#include "content/manifest/BundleData.h"

#include <memory>

namespace KVN::ResourceManagement {

/// Writes out the text assets of a bundle that has just arrived, if it is a streamed one. A failure is DiskFull or
/// IOException.
Base::Task<RetrieveResult> ExtractDownloadedBundle(std::shared_ptr<BundleData> record);

} // namespace KVN::ResourceManagement
