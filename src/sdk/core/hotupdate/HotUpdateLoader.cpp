#include "sdk/core/hotupdate/HotUpdateLoader.h"

#include "base/ErrorText.h"
#include "base/ScopeExit.h"
#include "base/codec/Zip.h"
#include "base/crypto/Digest.h"
#include "base/io/File.h"
#include "base/io/KeptFile.h"
#include "base/text/Strings.h"
#include "platform/code/CodeLoader.h"
#include "platform/code/SignedCode.h"
#include "platform/engine/Application.h"
#include "platform/engine/SystemInfo.h"
#include "platform/engine/web/WebReceiver.h"
#include "platform/engine/web/WebRequest.h"
#include "sdk/core/SDKContext.h"
#include "sdk/core/foundation/Foundation.h"
#include "sdk/core/http/WebAddress.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/names/NyxSwitch.h"
#include "sdk/core/runtime/RunState.h"

namespace NYX {
namespace {

constexpr std::string_view ModuleName = "NYX.HotUpdate";
constexpr std::string_view EntryName = "NYX.HotUpdate.dll";
constexpr std::chrono::seconds CheckTimeout{30};
constexpr std::chrono::seconds DownloadTimeout{100};
constexpr size_t MaxUnpackedSize = size_t{128} << 20;

using Request = std::shared_ptr<Engine::WebRequest>;

/// Writes a successful answer's body to a file, and ends the transfer once it grows beyond the limit.
class ArchiveReceiver final : public Engine::FileReceiver {
public:
    ArchiveReceiver(std::filesystem::path path, uint64_t limit)
        : FileReceiver(std::move(path),
                       [limit](const Engine::WebResponse& response, uint64_t) {
                           if (response.Status / 100 != 2) {
                               return Action::Discard;
                           }
                           if (response.ContentLength().value_or(0) > limit) {
                               throw Base::InvalidDataException(TooLarge(limit));
                           }
                           return Action::Restart;
                       }),
          m_Limit(limit) {}

    void Write(Base::ByteView bytes) override {
        m_Received += bytes.size();
        if (m_Received > m_Limit) {
            throw Base::InvalidDataException(TooLarge(m_Limit));
        }
        FileReceiver::Write(bytes);
    }

private:
    static std::string TooLarge(uint64_t limit) {
        return Base::Format("The download is larger than {0} bytes.", limit);
    }

    const uint64_t m_Limit;
    uint64_t m_Received = 0;
};

/// With none of the SDK's headers. Fails unless a server has answered, with whatever status.
Base::Task<Request> Fetch(std::string url, std::chrono::seconds timeout,
                          std::shared_ptr<Engine::WebReceiver> receiver = nullptr) {
    const Request request = Engine::WebRequest::Create(
        {.Url = RequireWebAddress(std::move(url)), .Timeout = timeout, .Receiver = std::move(receiver)});
    co_await request->Send();
    if (!request->Succeeded() && request->Result() != Engine::WebResult::HttpError) {
        throw Base::IOException(request->Error());
    }
    co_return request;
}

/// "v6.7.16" is asked for as 6.7.16.
std::string CheckedVersion(std::string_view version) {
    constexpr size_t ShortestPrefixed = 3;
    if (version.size() >= ShortestPrefixed && (version.front() == 'v' || version.front() == 'V')) {
        return std::string(Base::Trim(version.substr(1)));
    }
    return std::string(version);
}

bool HasSuccessStatus(const Engine::WebRequest& request) {
    return request.ResponseCode() / 100 == 2;
}

/// "NotFound", or the number when the server gave no reason.
std::string StatusName(const Engine::WebRequest& request) {
    const Engine::WebResponse& response = request.Response();
    return response.Reason.empty() ? std::to_string(response.Status) : Base::Replace(response.Reason, " ", "");
}

/// The module in a downloaded archive, which lies in `archivePath`; nothing, logged, when the download is not sound.
std::optional<Base::Bytes> Unpack(const Engine::WebRequest& download, const std::string& archivePath) {
    std::optional<std::string> expected = download.Response().Header("x-amz-meta-md5");
    if (!expected) {
        expected = download.Response().Header("x-oss-meta-md5");
    }
    if (!expected) {
        NYX_LOG("HotUpdateLoader MD5 header not found in response");
        return std::nullopt;
    }
    // Its size was bounded as it arrived.
    const Base::Bytes archive = Base::File::ReadBytes(archivePath);
    if (archive.empty()) {
        NYX_LOG("HotUpdateLoader Download failed. content length is 0");
        return std::nullopt;
    }
    // The host sends the digest in lower case, as it is computed here; any other form is a different answer.
    const std::string actual = Base::Md5Hex(Base::AsText(archive));
    if (*expected != actual) {
        NYX_LOG("HotUpdateLoader MD5 mismatch. Expected: {0}, Actual: {1}", *expected, actual);
        return std::nullopt;
    }
    for (Base::ZipEntry& entry : Base::ReadZip(archive, MaxUnpackedSize)) {
        if (Base::Contains(entry.Name.substr(entry.Name.find_last_of("/\\") + 1), EntryName)) {
            return std::move(entry.Data);
        }
    }
    NYX_LOG("HotUpdateLoader No files found in the ZIP archive");
    return std::nullopt;
}

/// The loader checks this too, but by then a module that it refuses would have replaced one that works.
void RequireOwnSignedModule(Base::ByteView container) {
    if (Engine::SignedCode::Trusted(container, Engine::CodeKind::Module).Name != ModuleName) {
        throw Base::InvalidDataException("The archive holds another module than the SDK's.");
    }
}

/// Whether the module that the version record stands for is stored whole under its signature: a missing, emptied or
/// damaged one must be fetched again, or the device would keep running without it.
bool StoredModuleSound(const std::string& path) {
    try {
        if (!Base::File::Exists(path)) {
            return false;
        }
        const Base::Bytes stored = Base::File::ReadBytes(path);
        if (stored.empty()) {
            return false;
        }
        RequireOwnSignedModule(stored);
        return true;
    } catch (const std::exception& error) {
        NYX_LOG("HotUpdateLoader the stored module is not sound: {0}", error.what());
        return false;
    }
}

/// Passes on whether the run whose loader asked has ended (a quit, and the next process started), when what its answer
/// brings is not this run's to store. Logged.
bool Over(bool over) {
    if (over) {
        NYX_LOG("HotUpdateLoader The run that asked for the update has ended: nothing is stored.");
    }
    return over;
}

Base::Task<bool> LoadAndEnter(Base::Bytes container) {
    NYX_LOG("HotUpdateLoader Local update found. Loading...");
    const Reflect::Module* module = co_await HotUpdateLoader::LoadAssemblyAsync(std::move(container));
    if (module) {
        NYX_LOG("HotUpdateLoader updateAssembly Loading success.");
        HotUpdateLoader::InvokeHotUpdateMethod(*module);
    }
    co_return module != nullptr;
}

} // namespace

HotUpdateLoader::HotUpdateLoader() : UpdateDllPath(Engine::Application::PersistentDataPath() + "/nyx/hotupdate") {}

HotUpdateLoader::~HotUpdateLoader() {
    m_Run.End();
}

bool HotUpdateLoader::Ended(const RunTicket& run) {
    return Over(run.Ended());
}

HotUpdateLoader& HotUpdateLoader::Instance() {
    static RunState<HotUpdateLoader> s_Instance;
    return *s_Instance;
}

std::string HotUpdateLoader::ModulePath() const {
    return UpdateDllPath + "/NYX.HotUpdate.dll.bytes";
}

Base::Task<bool> HotUpdateLoader::LoadLocalDll() {
    // Taken before the first wait, as the loader may end meanwhile.
    const std::string folder = UpdateDllPath;
    const std::shared_ptr<IHotUpdateOriginLoader> origin = OriginLoader;
    try {
        if (Base::File::Exists(ModulePath())) {
            std::optional<Base::Bytes> stored = co_await ReadFileBytesAsync(ModulePath());
            if (stored && !stored->empty()) {
                co_return co_await LoadAndEnter(std::move(*stored));
            }
            NYX_LOG("HotUpdateLoader Local load.ReadFileBytesAsync form {0} is null.", folder);
        }
        co_await LoadOrigin(origin);
    } catch (const std::exception& error) {
        NYX_LOG("HotUpdateLoader LoadLocalDll error: {0}", error.what());
    }
    co_return false;
}

Base::Task<bool> HotUpdateLoader::LoadOriginDll() {
    return LoadOrigin(OriginLoader);
}

Base::Task<bool> HotUpdateLoader::LoadOrigin(std::shared_ptr<IHotUpdateOriginLoader> origin) {
    if (!origin) {
        NYX_ERROR("HotUpdateLoader Local load. OriginLoader is null.");
        co_return false;
    }
    Base::Bytes container = co_await origin->GetOriginDllBytes();
    if (container.empty()) {
        NYX_ERROR("HotUpdateLoader Local load. OriginLoader.GetOriginDllBytes() is null.");
        co_return false;
    }
    co_return co_await LoadAndEnter(std::move(container));
}

Base::Task<const Reflect::Module*> HotUpdateLoader::LoadAssemblyAsync(Base::Bytes dllBytes) {
    if (dllBytes.empty()) {
        NYX_LOG("HotUpdateLoader Error loading assembly,dllBytes is null or length is 0");
        co_return nullptr;
    }
    try {
        co_return co_await Base::RunOnThreadPool(
            [container = std::move(dllBytes)] { return &Engine::CodeLoader::Load(container, {}, ModuleName); });
    } catch (const std::exception& error) {
        NYX_ERROR("HotUpdateLoader Error loading assembly: {0}", error.what());
        co_return nullptr;
    }
}

void HotUpdateLoader::InvokeHotUpdateMethod(const Reflect::Module& updateAssembly) {
    NYX_LOG("HotUpdateLoader InvokeHotUpdateMethod Start.");
    const Reflect::Type* type = updateAssembly.Find("NYX.HotUpdate.HotUpdateManager");
    if (!type || std::ranges::none_of(type->FindMethods("Start"), &Reflect::Function::IsPublic)) {
        return;
    }
    try {
        Reflect::InvokeStatic(*type, "Start");
    } catch (...) {
        NYX_ERROR("HotUpdateLoader Error invoking hot update method: " +
                  Base::TextOf(std::current_exception()).Message);
    }
}

Base::Task<bool> HotUpdateLoader::SlientDownloadDll() {
    if (!NyxSwitch::GetSwitch(NyxSwitch::Key_HotUpdate)) {
        NYX_LOG("HotUpdateLoader SlientDownloadDll failed. {0} is false", NyxSwitch::Key_HotUpdate);
        co_return false;
    }
    // Nothing of the loader is read or written after a wait but through this token: a quit ends the loader while an
    // answer is on its way.
    const Destination destination = Here();
    std::optional<VersionInfo> stored = m_HotupdateResVersion;
    try {
        if (!stored) {
            stored = co_await HotUpdateResVersionManager::GetCurrentResourceVersionAsync();
            if (Ended(destination.Run)) {
                co_return false;
            }
            m_HotupdateResVersion = stored;
        }
        const std::optional<VersionInfo> offered =
            co_await CheckServerNewestUpdate(CheckedVersion(SDKContext::Version));
        if (Ended(destination.Run)) {
            co_return false;
        }
        if (!offered || offered->Version.empty()) {
            NYX_LOG("HotUpdateLoader CheckServerNewestUpdate.serverVersionInfo is null not need update.");
            co_return false;
        }
        if (offered->GetDownloadUrl().empty()) {
            NYX_LOG("HotUpdateLoader CheckServerNewestUpdate failed.downloadUrl is empty.");
            co_return false;
        }
        if (stored && stored->Version == offered->Version &&
            co_await Base::RunOnThreadPool([path = destination.ModulePath] { return StoredModuleSound(path); })) {
            NYX_LOG("HotUpdateLoader No update needed.");
            co_return true;
        }
        NYX_LOG("HotUpdateLoader Update available. Downloading...");
        if (co_await Download(destination, offered->GetDownloadUrl(), offered->Version)) {
            NYX_LOG("HotUpdateLoader Update downloaded success...");
            co_return true;
        }
    } catch (const std::exception& error) {
        NYX_LOG("HotUpdateLoader CheckCanLoadDllSelf error: {0}", error.what());
    }
    co_return false;
}

Base::Task<std::optional<HotUpdateLoader::VersionInfo>>
HotUpdateLoader::CheckServerNewestUpdate(std::string sdkVersion) {
    const std::shared_ptr<SDKAppInfo> app = SDKContext::Instance().appInfo;
    if (!app) {
        throw Base::InvalidOperationException("The SDK has not been started.");
    }
    const std::string url =
        Base::Format("{0}/sdkhotupdate?client_id={1}&game_id={2}&os={3}&device_id={4}&sdk_version={5}",
                     app->NameAddress, app->ClientId(), app->GameId, Foundation::PlatformName(),
                     Engine::SystemInfo::Get().DeviceUniqueIdentifier, sdkVersion);
    const Request check = co_await Fetch(url, CheckTimeout);
    if (!HasSuccessStatus(*check)) {
        NYX_LOG("HotUpdateLoader Update check failed. Status code: {0}", StatusName(*check));
        co_return std::nullopt;
    }
    co_return VersionInfo::Parse(check->Text());
}

Base::Task<bool> HotUpdateLoader::DownloadUpdate(std::string downloadUrl, std::string resVersion) {
    return Download(Here(), std::move(downloadUrl), std::move(resVersion));
}

HotUpdateLoader::Destination HotUpdateLoader::Here() const {
    return {.Folder = UpdateDllPath, .ModulePath = ModulePath(), .MaxDownloadSize = MaxDownloadSize, .Run = m_Run};
}

Base::Task<bool> HotUpdateLoader::Download(Destination destination, std::string downloadUrl, std::string resVersion) {
    // The archive goes to a file as it arrives, so that no answer can make the process hold more than the limit.
    const std::string archivePath = destination.Folder + "/NYX.HotUpdate.zip.download";
    const Base::ScopeExit removeArchive([archivePath] {
        std::error_code ignored;
        std::filesystem::remove(archivePath, ignored);
    });
    try {
        Base::Directory::CreateParent(archivePath);
        Base::File::Delete(archivePath);
        const Request download =
            co_await Fetch(std::move(downloadUrl), DownloadTimeout,
                           std::make_shared<ArchiveReceiver>(archivePath, destination.MaxDownloadSize));
        if (Ended(destination.Run)) {
            co_return false;
        }
        if (!HasSuccessStatus(*download)) {
            NYX_LOG("HotUpdateLoader Download failed. Status code: {0}", StatusName(*download));
            co_return false;
        }
        NYX_LOG("HotUpdateLoader Update downloaded, checking and storing it.");
        // Checked on the thread that stores, after the last wait, and under the lock that the loader's end takes: the
        // module and then its version (so that the version file never names a module that was not stored) land for
        // the run that asked or not at all.
        const bool stored =
            co_await Base::RunOnThreadPool([download, archivePath, destination, version = std::move(resVersion)] {
                std::optional<Base::Bytes> unpacked = Unpack(*download, archivePath);
                if (!unpacked) {
                    return false;
                }
                RequireOwnSignedModule(*unpacked);
                return !Over(!destination.Run.WhileStanding([&] {
                    Base::KeptFile::Write(destination.ModulePath, *unpacked);
                    HotUpdateResVersionManager::SaveResourceVersion(version);
                }));
            });
        if (!stored) {
            co_return false;
        }
        NYX_LOG("HotUpdateLoader Update downloaded successfully: " + destination.ModulePath);
        co_return true;
    } catch (const std::exception& error) {
        NYX_LOG("HotUpdateLoader Error downloading update: {0}", error.what());
        co_return false;
    }
}

Base::Task<> HotUpdateLoader::WriteAllBytesAsync(std::string filePath, Base::Bytes bytes) {
    co_await Base::SwitchToThreadPool();
    Base::KeptFile::Write(filePath, bytes);
}

Base::Task<std::optional<Base::Bytes>> HotUpdateLoader::ReadFileBytesAsync(std::string filePath) {
    co_await Base::SwitchToThreadPool();
    std::optional<Base::Bytes> bytes = Base::KeptFile::Read(filePath);
    if (!bytes) {
        NYX_LOG("HotUpdateLoader File not found: " + filePath);
    }
    co_return bytes;
}

} // namespace NYX
