#pragma once

#include "base/async/Task.h"
#include "content/download/RetrieveResult.h"
#include "content/manifest/BundleData.h"

#include <memory>

namespace KVN::ResourceManagement {

/// Writes out the text assets of a bundle that has just arrived, if it is a streamed one. A failure is DiskFull or
/// IOException, with the refusal's code as its Cause where the device refused a file (0 for any other failure); a
/// copy that arrived but can no longer be read is such a failure too.
Base::Task<RetrieveResult> ExtractDownloadedBundle(std::shared_ptr<BundleData> record);

} // namespace KVN::ResourceManagement
