#include "sdk/services/files/SDKFileServer.h"

#include "base/Immortal.h"
#include "base/io/File.h"
#include "base/io/Path.h"
#include "base/text/Format.h"
#include "base/text/Strings.h"
#include "platform/engine/Application.h"
#include "sdk/core/AnswerOnce.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/SDKContext.h"
#include "sdk/core/collector/ReportActions.h"
#include "sdk/core/collector/UploadLogUtil.h"
#include "sdk/core/http/NyxHttpManager.h"
#include "sdk/core/http/NyxHttpRequest.h"
#include "sdk/core/http/SDKCore.h"
#include "sdk/core/json/JsonConversions.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/runtime/NyxThreadMgr.h"

#include <memory>

namespace NYX {
namespace {

using ServerName = Names::ServerName;

SDKContext& Hub() {
    return SDKContext::Instance();
}

std::string CurrentCharacter() {
    return Hub().CharacterInfo().CharacterId;
}

/// The URL with "client_id=" and the game's client id, when the game has started the SDK.
std::string WithClientId(std::string url) {
    if (const std::shared_ptr<SDKAppInfo>& app = Hub().appInfo) {
        url += Base::Contains(url, "?") ? "&client_id=" : "?client_id=";
        url += app->GameId + ":" + app->GameVersion;
    }
    return url;
}

/// The native library's user agent under its own product name.
std::string NetworkUserAgent() {
    const std::string base = NyxHttpManager::UserAgent();
    if (Base::IsBlank(base)) {
        return base;
    }
    return Base::Contains(base, "NYX/") ? Base::Replace(base, "NYX/", "NYXNetwork/") : "NYXNetwork/" + base;
}

/// The names of a list's members, in its order, joined by ","; empty text for no list.
template <typename Member, typename Name>
std::string JoinNames(const std::optional<std::vector<Member>>& list, Name name) {
    std::string text;
    for (const Member member : list.value_or(std::vector<Member>())) {
        text += text.empty() ? "" : ",";
        text += name(member);
    }
    return text;
}

void RecordUploadStep(const std::optional<Base::Bytes>& file) {
    UploadLogUtil::Instance().UploadCallback(ReportActions::CN_NYX_FILE_UPLOAD, {}, {}, {},
                                             "{fileLength:" + std::to_string(file ? file->size() : 0) + "}");
}

NyxHttpManager::HttpProgressChange ProgressHandler(const SDKFileServer::V3UploadProgress& progress) {
    if (!progress) {
        return {};
    }
    return [progress](int64_t complete, int64_t length, const Base::Value&) { progress(complete, length); };
}

/// The multipart upload of a file with its text fields.
void SendUploadRequest(const std::string& url, const std::optional<Base::Bytes>& file, const std::string& fileName,
                       const std::string& dataMime, const TextMap& parameters, const TextMap& headers,
                       const SDKFileServer::V3UploadProgress& uploadProgress,
                       const SDKFileServer::V3UploadCallBack& callBack) {
    NYX_LOG("SDKFS...SendUploadRequest use new network. url:" + url);
    auto request = std::make_shared<NyxHttpRequest>();
    request->Method = HttpMethod::Post;
    request->FormUsage = NyxHttpFormUsage::Multipart;
    request->AddBinaryData("file", file.value_or(Base::Bytes()), fileName, dataMime);
    for (const auto& [name, value] : parameters) {
        request->AddField(name, value);
    }
    for (const auto& [name, value] : headers) {
        request->AddHeader(name, value);
    }
    const std::string token = GlobalUtil::CharacterJwtToken();
    if (token.empty()) {
        NYX_LOG("SDKFS...SendUploadRequest request CharacterJwtToken is null...return");
        AnswerIfAny(callBack, false, "character JWTToken error!", std::nullopt);
        return;
    }
    request->AddHeader(SDKCore::JWTTokenKey, SDKCore::CreateJWTToken(token));
    request->AddHeader("User-Agent", NetworkUserAgent());
    NyxHttpManager::Instance().Request(
        url, HttpMethod::Post, {}, Base::Value(request),
        [callBack](const NyxHttpResponse* response) {
            if (!response) {
                NYX_LOG("SDKFS...Finish SendUploadRequest use new network.");
                AnswerIfAny(callBack, false, std::nullopt, std::nullopt);
                return;
            }
            NYX_LOG("SDKFS...Finish SendUploadRequest use new network.{0}", response->ToString());
            AnswerIfAny(callBack, response->Succeed, response->Message, response->GetDataAsText());
        },
        ProgressHandler(uploadProgress));
}

/// The avatar requests, which go to the gateway. A refusal answers the callback at once with a failed response.
void UploadAvatarWithNewNetwork(const std::string& routeUrl, const std::optional<Base::Bytes>& file,
                                const std::optional<std::string>& dataMime, const TextMap& fields,
                                const TextMap& headers, const NyxHttpManager::NyxHttpResponseCallBack& callback,
                                const SDKFileServer::V3UploadProgress& uploadProgress) {
    const auto fail = [&](const std::string& log, const std::string& message) {
        NYX_LOG(log);
        if (callback) {
            const NyxHttpResponse response(false, NyxHttpManager::HttpCodeNone, message);
            callback(&response);
        }
    };
    if (Base::IsBlank(routeUrl)) {
        fail("Fail upload with new network while route url invalid.", "Route url invalid.");
        return;
    }
    std::string url = Names::SharedInstance().GetServerUrl(ServerName::GateWay) + routeUrl;
    const std::string token = GlobalUtil::CharacterJwtToken();
    if (token.empty()) {
        fail("Fail upload with new network while CharacterJwtToken is null...return", "CharacterJwtToken is null.");
        return;
    }
    if (Base::IsBlank(Names::SharedInstance().GetServerUrl(ServerName::GateWay))) {
        fail("Fail upload with new network while url is null.", "Url is null.");
        return;
    }
    url = WithClientId(std::move(url));
    NYX_LOG("Upload with new network.url:" + url);
    auto request = std::make_shared<NyxHttpRequest>();
    request->Method = HttpMethod::Post;
    request->FormUsage = NyxHttpFormUsage::Multipart;
    request->AddHeader(SDKCore::JWTTokenKey, SDKCore::CreateJWTToken(token));
    request->AddHeader("User-Agent", NetworkUserAgent());
    for (const auto& [name, value] : headers) {
        request->AddHeader(name, value);
    }
    for (const auto& [name, value] : fields) {
        request->AddField(name, value);
    }
    if (file) {
        const std::string mime = dataMime.value_or("image/jpeg");
        request->AddBinaryData("file", *file, SDKFileServer::ImageFileName(mime), mime);
    }
    NyxHttpManager::Instance().Request(url, HttpMethod::Post, {}, Base::Value(request), callback,
                                       ProgressHandler(uploadProgress));
}

/// Reads the avatars of an upload reply, refreshes the kept character's cached avatar with `change` when they came,
/// and answers (succeed, 2000 or 2001, message, avatars).
NyxHttpManager::NyxHttpResponseCallBack AvatarReply(std::string characterId, std::string what,
                                                    std::function<bool(Avatar&)> change, bool succeedFromGood,
                                                    SDKFileServer::AvatarsCallBack callBack) {
    return [characterId = std::move(characterId), what = std::move(what), change = std::move(change), succeedFromGood,
            callBack = std::move(callBack)](const NyxHttpResponse* response) {
        AvatarsPtr avatars;
        if (response) {
            const std::optional<std::string> body = response->GetDataAsText();
            avatars = Avatars::CreateFromDict(CommonUtil::String2dict(body.value_or(std::string())), "result");
        }
        const bool good = response && response->Succeed && avatars;
        if (good) {
            SDKFileServer::UpdateAvatarCache(characterId, change);
        }
        NYX_LOG("{0} requestSucceed={1} httpCode={2} errMsg={3} data={4}", what, good,
                response ? response->HttpCode : NyxHttpManager::HttpCodeNone,
                response ? response->Message : std::string(),
                response ? response->GetDataAsText().value_or(std::string()) : std::string());
        if (callBack) {
            const bool succeed = succeedFromGood ? good : response && response->Succeed;
            callBack(succeed, good ? 2000 : 2001, response ? response->Message : std::string(),
                     good ? avatars : nullptr);
        }
    };
}

void UploadAvatarMetadata(const std::optional<std::string>& sysAvatar, const std::optional<std::string>& sysAvatarFrame,
                          std::string what, std::function<bool(Avatar&)> change, bool succeedFromGood,
                          SDKFileServer::AvatarsCallBack callBack) {
    TextMap fields;
    if (sysAvatar) {
        fields.Set("avatar_id", *sysAvatar);
    }
    if (sysAvatarFrame) {
        fields.Set("avatar_frame_id", *sysAvatarFrame);
    }
    UploadAvatarWithNewNetwork(
        "/character/avatar/metadata", std::nullopt, std::nullopt, fields, {},
        AvatarReply(CurrentCharacter(), std::move(what), std::move(change), succeedFromGood, std::move(callBack)), {});
}

} // namespace

SDKFileServer& SDKFileServer::SharedManager() {
    static Base::Immortal<SDKFileServer> s_Instance;
    return *s_Instance;
}

SDKFileServer::SDKFileServer() {
    // The folder texts come first: a blank base would make the removal below reach a relative folder.
    const std::string temporary = Engine::Application::TemporaryCachePath();
    const std::string identifier = Engine::Application::Identifier();
    m_AvatarCacheFolderName = Base::IsBlank(identifier) ? "unknown" : identifier;
    if (!Base::IsBlank(temporary)) {
        m_AvatarCachePath = Base::Path::Combine(temporary, "NyxAvatarCacheNew");
        m_OldAvatarCachePath = Base::Path::Combine(temporary, "NyxAvatarCache");
        try {
            // The former cache, kept in another layout, is never read again.
            Base::Directory::Delete(Base::Path::Combine(m_OldAvatarCachePath, m_AvatarCacheFolderName));
        } catch (const std::exception& error) {
            NYX_LOG("Fail remove old avatar cache.e=" + std::string(error.what()));
        }
    }
}

std::string SDKFileServer::ConvertCheckProviders(const CheckProviders& list) {
    return JoinNames(list, [](FileCheckProvider provider) -> std::string {
        return provider == FileCheckProvider::Google   ? "google"
               : provider == FileCheckProvider::Aliyun ? "aliyun"
                                                       : std::to_string(static_cast<int>(provider));
    });
}

std::string SDKFileServer::ConvertUploaderType(const std::optional<std::vector<UploaderType>>& list) {
    return JoinNames(list, [](UploaderType type) -> std::string {
        return type == UploaderType::S3    ? "s3"
               : type == UploaderType::Oss ? "oss"
                                           : std::to_string(static_cast<int>(type));
    });
}

std::string SDKFileServer::CheckTypeName(FileCheckType type) {
    switch (type) {
    case FileCheckType::NoCheck:
        return "NoCheck";
    case FileCheckType::WeakCheck:
        return "WeakCheck";
    case FileCheckType::StrongCheck:
        return "StrongCheck";
    }
    return std::to_string(static_cast<int>(type));
}

std::string SDKFileServer::ImageFileName(const std::string& dataMime) {
    return Base::Contains(dataMime, "jpeg") ? "image.jpeg" : "image.png";
}

std::string SDKFileServer::GenerateFilePathPrefix(int32_t, const std::string& type,
                                                  const std::optional<std::string>& characterId, std::string def) {
    std::string cdn = Names::SharedInstance().TheFastCdnUrl;
    if (Base::IsBlank(cdn)) {
        NYX_LOG("The fast cdn url is null or white space");
        return def;
    }
    NYX_LOG("the final file server address is: " + cdn);
    const std::shared_ptr<SDKAppInfo>& app = Hub().appInfo;
    if (!app || Base::IsBlank(app->GameId)) {
        NYX_LOG("Fail generate file path prefix while game id is null.Please check SDK init?");
        return def;
    }
    std::string character = characterId && !characterId->empty() ? *characterId : CurrentCharacter();
    if (Base::IsBlank(character)) {
        NYX_LOG("Fail generate file path prefix while character id is null.Please check SDK login?");
        return def;
    }
    if (!cdn.ends_with('/')) {
        cdn += '/';
    }
    std::string game = app->GameId;
    if (app->Env == Env::beta) {
        game += "-beta";
    } else if (app->Env == Env::dev) {
        game += "-dev";
    }
    std::string prefix = cdn + game + "/" + character + "/permanent";
    if (!type.empty()) {
        prefix += "/" + type;
    }
    return prefix;
}

std::string SDKFileServer::GenerateUploadPath(int32_t region, const std::optional<std::string>& customName,
                                              std::string def) {
    const std::string character = CurrentCharacter();
    if (Base::IsBlank(character)) {
        NYX_LOG("Fail generate upload path while character id is null.Please check SDK login?");
        return def;
    }
    const std::string prefix = GenerateFilePathPrefix(region, Type::NORMAL, character, {});
    if (prefix.empty()) {
        // Without a CDN base there is no path; a bare name would pass for one.
        return def;
    }
    const std::string name(Base::Trim(customName.value_or(std::string())));
    return name.starts_with('/') ? prefix + name : prefix + "/" + name;
}

void SDKFileServer::UploadCharacterResource(const std::optional<Base::Bytes>& file, V3UploadCallBack callBack,
                                            V3UploadProgress uploadProgress, const std::string& dataMime,
                                            const std::string& dirPrefix, const CheckProviders& checkProviders) {
    RecordUploadStep(file);
    const std::string mime = dataMime.empty() ? "image/png" : dataMime;
    TextMap fields;
    fields.Set("checker", ConvertCheckProviders(checkProviders));
    fields.Set("dir_suffix", dirPrefix);
    SendUploadRequest(WithClientId(Names::SharedInstance().GetServerUrl(ServerName::GateWay) + "/character/resource"),
                      file, ImageFileName(mime), mime, fields, {}, uploadProgress, callBack);
}

void SDKFileServer::UploadChatImage(const std::optional<Base::Bytes>& file, V3UploadCallBack callBack,
                                    V3UploadProgress uploadProgress, const std::string& dataMime,
                                    FileCheckType checkType, const CheckProviders& checkProviders,
                                    const std::string& customDir) {
    RecordUploadStep(file);
    const std::string mime = dataMime.empty() ? "image/png" : dataMime;
    TextMap fields;
    fields.Set("checker", ConvertCheckProviders(checkProviders));
    fields.Set("check_type", CheckTypeName(checkType));
    fields.Set("dir_suffix", customDir);
    SendUploadRequest(WithClientId(Names::SharedInstance().GetServerUrl(ServerName::Chat) + "/chat/image/upload"), file,
                      ImageFileName(mime), mime, fields, {}, uploadProgress, callBack);
}

void SDKFileServer::UploadChatFile(const std::optional<Base::Bytes>& file, const std::string& dataMime,
                                   V3UploadCallBack callBack, V3UploadProgress uploadProgress,
                                   const std::string& customDir, const CheckProviders& checkProviders) {
    RecordUploadStep(file);
    if (dataMime.empty()) {
        NYX_LOG("UploadChatFile failed.dataMime is null or empty");
        NyxThreadMgr::RunInMainThread(
            [callBack] { AnswerIfAny(callBack, false, "dataMime is null or empty", std::nullopt); });
        return;
    }
    TextMap fields;
    fields.Set("checker", ConvertCheckProviders(checkProviders));
    fields.Set("dir_suffix", customDir);
    SendUploadRequest(WithClientId(Names::SharedInstance().GetServerUrl(ServerName::Chat) + "/chat/file/upload"), file,
                      "file", dataMime, fields, {}, uploadProgress, callBack);
}

void SDKFileServer::UploadLogFile(const std::optional<Base::Bytes>& file, V3UploadCallBack callBack,
                                  const std::string& fileName, V3UploadProgress uploadProgress,
                                  const std::string& dataMime, const std::string& dirSuffix,
                                  const CheckProviders& checkProviders,
                                  const std::optional<std::vector<UploaderType>>& uploaderTypes) {
    const std::string server = Names::SharedInstance().GetServerUrl(ServerName::Collector);
    if (server.empty()) {
        NYX_LOG("SDKFS...UploadLogFile...Collector server url invalid, return");
        AnswerIfAny(callBack, false, "Collector server url invalid", std::nullopt);
        return;
    }
    TextMap fields;
    fields.Set("checker", ConvertCheckProviders(checkProviders));
    fields.Set("uploader", ConvertUploaderType(uploaderTypes));
    fields.Set("dir_suffix", dirSuffix);
    SendUploadRequest(WithClientId(server + "/logfile"), file, fileName, dataMime, fields, {}, uploadProgress,
                      callBack);
}

void SDKFileServer::UploadAvatar(const std::optional<Base::Bytes>& file, V3UploadCallBack callBack,
                                 V3UploadProgress uploadProgress, const std::string& dataMime, FileCheckType checkType,
                                 CheckProviders checkProviders) {
    NYX_LOG("internal UploadAvatar");
    if (!checkProviders || checkProviders->empty()) {
        if (checkType == FileCheckType::StrongCheck) {
            checkProviders = std::vector{FileCheckProvider::Google, FileCheckProvider::Aliyun};
        } else if (checkType == FileCheckType::WeakCheck) {
            checkProviders = std::vector{FileCheckProvider::Google};
        }
    }
    std::string url = Names::SharedInstance().GetServerUrl(ServerName::GateWay) + "/character/avatar";
    if (const std::shared_ptr<SDKAppInfo>& app = Hub().appInfo) {
        url += "?client_id=" + app->ClientId();
    }
    NYX_LOG("SDKFS...UploadAvatar url:" + url);
    TextMap fields;
    fields.Set("checker", ConvertCheckProviders(checkProviders));
    fields.Set("check_type", CheckTypeName(checkType));
    // The character is the one whose picture this is: a switch before the reply must not give it to another.
    SendUploadRequest(
        url, file, ImageFileName(dataMime), dataMime, fields, {}, uploadProgress,
        [callBack, file, character = CurrentCharacter()](bool success, const std::optional<std::string>& message,
                                                         const std::optional<std::string>& data) {
            NYX_LOG("internal UploadAvatar SendUploadRequest callback success:{0}, message:{1}, data:{2}", success,
                    message.value_or(std::string()), data.value_or(std::string()));
            const std::optional<Base::ValueMap> reply = CommonUtil::String2dict(data.value_or(std::string()));
            const Base::Value* code = reply ? reply->Find(std::string("code")) : nullptr;
            if (code && code->IsInt() && code->AsInt() == 200) {
                NYX_LOG("To update local avatar cache after upload image succeed.{0}",
                        file ? static_cast<int64_t>(file->size()) : int64_t(-1));
                UpdateAvatarCache(character, [&file](Avatar& avatar) {
                    avatar.UpdateCode(200);
                    return avatar.SetCustomImageData(file);
                });
            }
            AnswerIfAny(callBack, success, message, data);
        });
}

void SDKFileServer::UploadUserAvatar(const std::optional<Base::Bytes>& file, AvatarsCallBack callBack,
                                     V3UploadProgress uploadProgress, const std::optional<std::string>& dataMime,
                                     const CheckProviders& checkProviders) {
    NYX_LOG("SDKFS...UploadUserAvatar use new network.");
    TextMap fields;
    fields.Set("checker", ConvertCheckProviders(checkProviders));
    UploadAvatarWithNewNetwork("/character/avatar", file.value_or(Base::Bytes()), dataMime, fields, {},
                               AvatarReply(
                                   CurrentCharacter(), "Finish upload user image avatar.file=",
                                   [file](Avatar& avatar) {
                                       avatar.UpdateCode(200);
                                       return avatar.SetCustomImageData(file);
                                   },
                                   false, std::move(callBack)),
                               uploadProgress);
}

void SDKFileServer::UploadSystemAvatar(const std::optional<std::string>& sysAvatar, AvatarsCallBack callBack,
                                       FileCheckType, const CheckProviders&, V3UploadProgress) {
    NYX_LOG("SDKFS...UploadSystemAvatar use new network.");
    UploadAvatarMetadata(
        sysAvatar, std::nullopt, "Finish upload system avatar.sysAvatar=" + sysAvatar.value_or(std::string()),
        [sysAvatar](Avatar& avatar) {
            avatar.UpdateCode(200);
            return avatar.SetAvatarId(sysAvatar, true);
        },
        false, std::move(callBack));
}

void SDKFileServer::UploadSystemAvatarAndFrame(const std::optional<std::string>& sysAvatar,
                                               const std::optional<std::string>& sysAvatarFrame,
                                               AvatarsCallBack callBack, FileCheckType, const CheckProviders&,
                                               V3UploadProgress) {
    NYX_LOG("SDKFS...UploadSystemAvatarAndFrame use new network.");
    UploadAvatarMetadata(
        sysAvatar, sysAvatarFrame,
        "Finish upload system avatar and frame.sysAvatar=" + sysAvatar.value_or(std::string()),
        [sysAvatar, sysAvatarFrame](Avatar& avatar) {
            avatar.UpdateCode(200);
            const bool frame = avatar.SetAvatarFrameId(sysAvatarFrame, false);
            const bool id = avatar.SetAvatarId(sysAvatar, false);
            return frame || id;
        },
        true, std::move(callBack));
}

void SDKFileServer::UploadSystemAvatarFrame(const std::optional<std::string>& sysAvatarFrame, AvatarsCallBack callBack,
                                            FileCheckType, const CheckProviders&, V3UploadProgress) {
    UploadAvatarMetadata(
        std::nullopt, sysAvatarFrame,
        "Finish upload system avatar frame.sysAvatarFrame=" + sysAvatarFrame.value_or(std::string()),
        [sysAvatarFrame](Avatar& avatar) {
            avatar.UpdateCode(200);
            return avatar.SetAvatarFrameId(sysAvatarFrame, true);
        },
        true, std::move(callBack));
}

void SDKFileServer::UploadFile(const std::optional<Base::Bytes>&, V3UploadCallBack callBack, const std::string&,
                               V3UploadProgress, const std::string&, const std::string&, FileCheckType,
                               const std::string&, const CheckProviders&) {
    NYX_LOG("FileServer UploadFile is obsolete.");
    AnswerIfAny(callBack, false,
                "UploadFile is obsolete,replace by call static method UploadChatImage or UploadUserAvatar",
                std::nullopt);
}

void SDKFileServer::UploadFile(const std::optional<Base::Bytes>& file, V3UploadCallBack callBack,
                               V3UploadProgress uploadProgress, const std::string& dataMime, const std::string& env,
                               FileCheckType checkType, const std::string& dirPrefix,
                               const CheckProviders& checkProviders) {
    UploadFile(file, std::move(callBack), {}, std::move(uploadProgress), dataMime, env, checkType, dirPrefix,
               checkProviders);
}

void SDKFileServer::UploadFilePath(const std::string&, V3UploadCallBack callBack, V3UploadProgress, const std::string&,
                                   const std::string&, FileCheckType, const std::string&, const CheckProviders&) {
    NYX_LOG("UploadFile Func obsolete!!!");
    AnswerIfAny(callBack, false, "UploadFile Func obsolete!!!", std::nullopt);
}

} // namespace NYX
