#include "content/download/BundleExtraction.h"

#include "base/ErrorText.h"
#include "resources/facade/ResourceMgr.h"

namespace KVN::ResourceManagement {

Base::Task<RetrieveResult> ExtractDownloadedBundle(std::shared_ptr<BundleData> record) {
    try {
        if (record->isStreamedAssets && !co_await ResourceMgr::ExtractBundleAsync(record, true, false)) {
            co_return RetrieveResult{record->bundleName, "The text assets of the bundle could not be written out.",
                                     ErrorCode::IOException, 0};
        }
        co_return RetrieveResult::success;
    } catch (...) {
        // Every failure is the device's to the player; the cause kept tells a refusal that may pass from one that
        // lasts, a bad argument or a folder where a file goes among them, which no further try mends.
        const auto error = std::current_exception();
        const bool diskFull = HResult::ToErrorCode(error) == ErrorCode::DiskFull;
        co_return RetrieveResult{record->bundleName, Base::TextOf(error).Message,
                                 diskFull ? ErrorCode::DiskFull : ErrorCode::IOException,
                                 HResult::RefusalCodeOf(error)};
    }
}

} // namespace KVN::ResourceManagement
