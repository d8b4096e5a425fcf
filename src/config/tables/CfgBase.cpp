/*
 * Opens and closes the file behind one row class, and derives the paths of its sibling files. A
 * failed open leaves neither reader nor stream behind.
 */
#include "config/tables/CfgBase.h"

#include "base/ErrorText.h"
#include "base/io/Path.h"
#include "core/log/D.h"
#include "platform/engine/Log.h"
#include "resources/facade/ResourceMgr.h"

namespace KVN::Cfg::Detail {

// Starts at 1 because s_Known starts, and is reset, at 0: the mismatch sends the next lookup
// through CheckLoaded.
std::atomic<uint64_t> TablesChanged{1};

bool CfgFile::Open(const std::type_info& rowType, const std::function<bool()>& start) {
    Reader.reset();
    CloseStream();
    if (Path.empty()) {
        D::Error(Base::ShortTypeName(rowType) + " has not set file asset path or register field method");
        return false;
    }
    Stream = ResourceMgr::LoadTextUnmanagedStream(Path);
    Reader = std::make_shared<CfgReader>();
    try {
        // The callback uses the Reader and Stream members, so both are set before it runs.
        // Answering false ends in the same cleanup as a caught exception, but logs nothing here.
        if (start()) {
            return true;
        }
    } catch (const std::exception&) {
        const Base::ErrorText error = Base::TextOf(std::current_exception());
        const std::string message = "Failed to load " + Base::ShortTypeName(rowType) + ": " + error.Message;
        D::Error(message + " \n " + error.StackTrace);
        Engine::Log::Exception(Base::Exception(message));
    }
    Reader.reset();
    CloseStream();
    return false;
}

void CfgFile::CloseStream() {
    // Emptied before closing, so a repeated call does nothing.
    if (const auto stream = std::exchange(Stream, nullptr)) {
        stream->Close();
    }
}

std::string CfgFile::SiblingPath(std::string_view assetName) const {
    if (Path.empty()) {
        throw Base::InvalidOperationException("The row class has not set its asset path.");
    }
    // With the path "Assets/Config/Item.bytes", the name "Item2" gives
    // "Assets/Config/Item2.bytes".
    return Base::Path::Combine(Base::Path::DirectoryName(Path), std::string(assetName) + Base::Path::Extension(Path));
}

} // namespace KVN::Cfg::Detail
