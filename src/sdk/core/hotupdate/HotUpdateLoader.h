#pragma once

#include "base/Bytes.h"
#include "base/Renewable.h"
#include "base/async/Task.h"
#include "sdk/core/hotupdate/HotUpdateResVersionManager.h"
#include "sdk/core/runtime/RunState.h"

#include <memory>
#include <optional>
#include <string>

namespace Reflect {
struct Module;
}

namespace NYX {

/// Supplies the copy of the SDK's module that is built into the application.
class IHotUpdateOriginLoader {
public:
    virtual ~IHotUpdateOriginLoader() = default;
    /// Empty when there is none.
    virtual Base::Task<Base::Bytes> GetOriginDllBytes() = 0;
};

/// Loads the SDK's own downloadable module, and fetches its next version for the next run. Main thread.
class HotUpdateLoader {
public:
    using VersionInfo = HotUpdateResVersionManager::VersionInfo;

    [[nodiscard]] static HotUpdateLoader& Instance();

    /// The folder of the stored module.
    const std::string UpdateDllPath;
    std::shared_ptr<IHotUpdateOriginLoader> OriginLoader;
    /// The largest archive that an update may download, in bytes; a larger one fails the update.
    uint64_t MaxDownloadSize = DefaultMaxDownloadSize;
    static constexpr uint64_t DefaultMaxDownloadSize = uint64_t{64} << 20;

    /// True only when the stored module was entered. The built-in one stands in for a missing or empty file.
    Base::Task<bool> LoadLocalDll();
    Base::Task<bool> LoadOriginDll();
    /// True when the stored module is now the server's version, be that a newer or an older one.
    Base::Task<bool> SlientDownloadDll();
    /// Stores the module only when the archive's digest and the module's signature hold, and only while the run that
    /// asked lasts.
    Base::Task<bool> DownloadUpdate(std::string downloadUrl, std::string resVersion);

    /// Nothing for an error status. Fails when the transfer does, or the body is no version record.
    static Base::Task<std::optional<VersionInfo>> CheckServerNewestUpdate(std::string sdkVersion);
    /// Null, logged, for anything but the SDK's module under a good signature.
    static Base::Task<const Reflect::Module*> LoadAssemblyAsync(Base::Bytes dllBytes);
    /// Calls the module's NYX.HotUpdate.HotUpdateManager.Start, if it has one. Never throws.
    static void InvokeHotUpdateMethod(const Reflect::Module& updateAssembly);

    /// Replaces the file in one step, creating its folder.
    static Base::Task<> WriteAllBytesAsync(std::string filePath, Base::Bytes bytes);
    /// Nothing for a missing file.
    static Base::Task<std::optional<Base::Bytes>> ReadFileBytesAsync(std::string filePath);

private:
    friend class Base::Renewable<HotUpdateLoader>;
    HotUpdateLoader();
    /// Ends the run for a download under way, after any store it has begun.
    ~HotUpdateLoader();

    /// Where a download stores what it fetched, taken before its first wait: a quit ends the run's loader while the
    /// answer is on its way, and an answer for a run that has ended stores nothing.
    struct Destination {
        std::string Folder;
        std::string ModulePath;
        uint64_t MaxDownloadSize;
        /// The run of the loader that asked: ended as the loader goes, and held by a store from its check to its last
        /// write, so that no store of an ended run lands.
        RunTicket Run;
    };

    /// Logged when it is. Any thread.
    static bool Ended(const RunTicket& run);
    [[nodiscard]] std::string ModulePath() const;
    [[nodiscard]] Destination Here() const;
    static Base::Task<bool> LoadOrigin(std::shared_ptr<IHotUpdateOriginLoader> origin);
    static Base::Task<bool> Download(Destination destination, std::string downloadUrl, std::string resVersion);

    std::optional<VersionInfo> m_HotupdateResVersion;
    /// Ended once this run's loader is gone.
    const RunTicket m_Run;
};

} // namespace NYX
