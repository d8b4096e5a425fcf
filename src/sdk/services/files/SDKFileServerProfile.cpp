// The picture flows that go through the device: the profile picture, the album and the gallery.
#include "base/Exception.h"
#include "base/Immortal.h"
#include "base/io/File.h"
#include "base/io/KeptFile.h"
#include "base/io/Path.h"
#include "base/text/Strings.h"
#include "base/time/DateTime.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "platform/java/Proxy.h"
#include "platform/render/Texture.h"
#include "sdk/core/json/JsonConversions.h"
#include "sdk/core/json/PlainJSON.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/runtime/NyxThreadMgr.h"
#include "sdk/core/runtime/RunState.h"
#include "sdk/core/util/KeptActivity.h"
#include "sdk/services/files/ProfileUpload.h"

#include <mutex>

namespace NYX {
namespace {

using Status = SDKFileProfileStatus;
using ProfileUpload::ProfileFileConfig;
using ProfileUpload::UserProfileConfig;

// The Java names below are looked up at run time as plain text, so renaming a class on the Java
// side breaks the call without any compile error here.
constexpr const char* ProfileActivityClass = "com.nyx.sdk.fileserver.profile.ProfileActivity";
constexpr const char* ProfileInterface = "com.nyx.sdk.fileserver.profile.GetProfileInterface";
constexpr const char* AlbumClass = "com.nyx.sdk.album.Album";
constexpr const char* FileHandlerClass = "com.nyx.sdk.album.FileHandler";
constexpr const char* GalleryInterface = "com.nyx.sdk.album.SaveImage2GalleryCallback";
// The picker codes are shared with the native side, so their values have to match what it sends.
constexpr int32_t PickerPicked = 1;
constexpr int32_t PickerCancelled = 2;
// Told apart in IOS_Native_Callback alone; AnswerPick sends every code other than picked and
// cancelled to the general error callback.
constexpr int32_t PickerTooLarge = 7;
// An "error_code" of this value, together with a "data" member, makes AnswerAvatarUpload report
// AUDIT_FAILED where other failures give ERROR.
constexpr int64_t AuditRefused = 10006;

/// The running profile flow. The game starts flows on the main thread while the picker answers on Java's threads, so
/// every field is read and written under the lock, and callbacks are called outside it.
struct ProfileFlow {
    // A std::mutex cannot be locked twice by one thread. A callback called while it is held would
    // block as soon as it started another flow.
    std::mutex Mutex;
    // One flow can use this several times, first for the local picture and later for the upload's
    // result. It is not cleared after an answer; the next SelectUserProfile replaces it.
    SDKFileServer::GetProfileUploadCallBack Callback;
    SDKFileServer::ProfileUploadProgress Progress;
    // Stored by SelectUserProfile before the picker opens, and read again once a picture has been
    // picked to decide on the upload.
    std::shared_ptr<UserProfileConfig> Settings;
    // Stored by LoadAndroidProfile; only its mime is read back from here.
    std::shared_ptr<ProfileFileConfig> FileSettings;
    /// Java holds the listener too; this keeps the last one until the next flow.
    std::shared_ptr<Java::Proxy> Listener;
    /// Found once, for the whole run.
    KeptActivity Activity;
    SDKFileServer::GetImageCallback ImageCallback;
};

ProfileFlow& Flow() {
    static RunState<ProfileFlow> s_Flow;
    return *s_Flow;
}

/// A JSON object of the one member.
std::string JsonOf(const char* name, const std::optional<std::string>& value) {
    Base::ValueMap member;
    // A missing value is written as null and the member is still there, so the receiver can rely
    // on the name.
    member.Set(name, value ? Base::Value(*value) : Base::Value());
    return PlainJSON::Serialize(Base::Value(std::move(member)));
}

/// The text as it stands when it is JSON already, else wrapped under the name.
std::string JsonOrWrapped(const char* name, const std::optional<std::string>& text) {
    const std::string value = text.value_or(std::string());
    // Only the first character is looked at, nothing is parsed. Under the name "err", the text
    // timeout becomes {"err":"timeout"}, while {"code":3} is passed on as it is. A JSON array does
    // not start with a brace and is wrapped as text.
    return value.starts_with('{') ? value : JsonOf(name, value);
}

// The callback is copied under the lock and called after it is released, so the game may start a
// new flow from inside its callback. It runs on the thread that calls this function; callers that
// need the main thread have to move there first.
void Dispatch(Status status, const std::string& message, const std::string& data) {
    SDKFileServer::GetProfileUploadCallBack callback;
    {
        const std::lock_guard lock(Flow().Mutex);
        callback = Flow().Callback;
    }
    if (callback) {
        callback(status, message, data);
    }
}

/// The settings that decide whether a picked picture is uploaded, and its type; none when it is not.
struct UploadPlan {
    // Not null in a plan that PlannedUpload returned, so HandleAvatarUpload may dereference it.
    std::shared_ptr<UserProfileConfig> Settings;
    std::optional<std::string> Mime;
};

std::optional<UploadPlan> PlannedUpload() {
    const std::lock_guard lock(Flow().Mutex);
    // The reference points into the shared flow and is good only while the lock is held. The
    // returned plan copies the shared pointer, so a new flow starting meanwhile does not take the
    // settings away from this upload.
    const std::shared_ptr<UserProfileConfig>& settings = Flow().Settings;
    if (!settings || !settings->FileConfig() ||
        settings->FileConfig()->uploadType != SDKFileServer::FileUploadType::Upload) {
        return std::nullopt;
    }
    // The type is optional: without file settings it stays empty, and HandleAvatarUpload then
    // sends an empty text for it.
    return UploadPlan{settings, Flow().FileSettings ? Flow().FileSettings->mime : std::nullopt};
}

// Gets the Android activity from the static field "currentActivity" of the named class, through
// the holder that keeps it. An empty result means it was not found, which SelectUserProfile tells
// the game as an error.
Java::Object FindActivity(const std::string& className) {
    return Flow().Activity.Get(
        [&] {
            // An empty name gives an empty object at once, without a Java class lookup that could
            // not succeed.
            if (className.empty()) {
                NYX_LOG("EngineActivity class name invalid.");
                return Java::Object();
            }
            return Java::Class(className).GetStatic<Java::Object>("currentActivity");
        },
        [](const std::string& error) {
            if (!error.empty()) {
                Engine::Log::Warning("EngineActivity error!");
            }
        });
}

/// Reads the upload's reply and tells the flow how it ended.
void AnswerAvatarUpload(bool success, const std::optional<std::string>& message,
                        const std::optional<std::string>& data) {
    // A missing body is handled as empty text from here on, both when parsing and when the raw
    // reply is reported.
    const std::string text = data.value_or(std::string());
    if (!success) {
        NYX_LOG("SDKFS...HandleAvatarUpload UploadProfile !success");
        SDKFileServer::InvokeUserProfileUploadErrorCallback(message, Status::ERROR);
        return;
    }
    try {
        // An empty body becomes a null value and not a parse error. With no map every lookup below
        // finds nothing, so the reply ends at the last branch as a general error.
        const Base::Value reply = text.empty() ? Base::Value() : PlainJSON::Deserialize(text);
        const Base::ValueMap* map = reply.IsMap() ? &reply.AsMap() : nullptr;
        const Base::Value* code = map ? map->Find(std::string("code")) : nullptr;
        // Two shapes of reply are understood. If "code" is present it decides alone: 200 is
        // success and any other number an error with the reply's "message". Only without it are
        // "error_code" and "data" looked at.
        if (code) {
            if (!code->IsInt()) {
                // Thrown to reach the handler below, so a code sent as text, such as "200" in
                // quotes, is reported as a parse error and not taken for a result.
                throw Base::InvalidCastException("\"code\" is no integer");
            }
            if (code->AsInt() != 200) {
                NYX_LOG("SDKFS...HandleAvatarUpload UploadProfile resCode != 200, = {0}", code->AsInt());
                SDKFileServer::InvokeUserProfileUploadErrorCallback(PlainJSON::SafeGetString(map, "message"),
                                                                    Status::ERROR);
                return;
            }
            // The map cannot be null here, because "code" was found in it. A reply without
            // "result" is still a success and passes on a serialized null.
            const Base::Value* result = map->Find(std::string("result"));
            SDKFileServer::InvokeUserProfileUploadSuccessCallback(
                message, PlainJSON::Serialize(result ? *result : Base::Value()));
            return;
        }
        const Base::Value* errorCode = map ? map->Find(std::string("error_code")) : nullptr;
        if (errorCode && !errorCode->IsInt()) {
            throw Base::InvalidCastException("\"error_code\" is no integer");
        }
        const Base::Value* audit = map ? map->Find(std::string("data")) : nullptr;
        // All three parts are needed for a refusal by the audit. The same error code without
        // "data" drops to the general error below, with the raw reply as its message.
        if (errorCode && errorCode->AsInt() == AuditRefused && audit) {
            const Base::Value* labels = audit->IsMap() ? audit->Find(std::string("labels")) : nullptr;
            // The most exact reason available is told: "labels" as it is when it is text, as JSON
            // when it is a list or another value, and the whole reply when there is none.
            const std::string refusal =
                labels ? (labels->IsText() ? labels->AsText() : PlainJSON::Serialize(*labels)) : text;
            SDKFileServer::InvokeUserProfileUploadErrorCallback(refusal, Status::AUDIT_FAILED);
            return;
        }
        NYX_LOG("SDKFS...HandleAvatarUpload UploadProfile NONE response code. data = {0}", text);
        SDKFileServer::InvokeUserProfileUploadErrorCallback(text, Status::ERROR);
    } catch (const std::exception& error) {
        NYX_LOG("SDKFS...HandleAvatarUpload UploadProfile ex = {0}", Base::Describe(error));
        SDKFileServer::InvokeUserProfileUploadErrorCallback("parse error " + std::string(error.what()), Status::ERROR);
    }
}

/// Uploads the picked picture as the character's avatar. On the main thread, where the character, its token and the
/// services are read.
void HandleAvatarUpload(const Base::Bytes& buffer, const std::optional<std::string>& mime,
                        const std::shared_ptr<UserProfileConfig>& config) {
    // The config is dereferenced without a test, so callers must have checked it, as AnswerPick
    // and SendImage2Server do. Progress and result are sent to whichever flow is current when they
    // arrive, since neither callback carries the flow it began with.
    SDKFileServer::UploadAvatar(
        buffer,
        [](bool success, const std::optional<std::string>& message, const std::optional<std::string>& data) {
            NYX_LOG("HandleAvatarUpload.UploadAvatar callback success={0}, message={1}, data={2}", success,
                    message.value_or(std::string()), data.value_or(std::string()));
            // The arguments are copied into the task because the references end with this
            // callback. Parsing the reply and calling the game then both happen on the main
            // thread.
            NyxThreadMgr::RunInMainThread([success, message, data] { AnswerAvatarUpload(success, message, data); });
        },
        &SDKFileServer::InvokeProfileUploadProgressCallback, mime.value_or(std::string()), config->CheckType(),
        config->CheckProviderList());
}

/// The picker's answer, on the main thread, where a quit ends the run: a picture picked as the run ends is the ended
/// run's, neither told to the next run's flow nor uploaded with its settings.
void AnswerPick(const RunTicket& run, int32_t code, const std::string& text, const Base::Bytes& bytes) {
    // Asked a second time after OnLocalImage, because the run can end while this task waits in the
    // main thread's queue.
    if (run.Drops("A picked profile picture")) {
        return;
    }
    // The player's choice is reported in each case, even when no upload follows. Codes other than
    // picked and cancelled count as errors.
    if (code == PickerPicked) {
        SDKFileServer::InvokeUserProfileLocalSuccessCallback(text, std::string());
    } else if (code == PickerCancelled) {
        SDKFileServer::InvokeUserProfileCancelCallback(text);
    } else {
        SDKFileServer::InvokeUserProfileErrorCallback(text);
    }
    if (code != PickerPicked) {
        return;
    }
    // No plan means that the game asked for the local picture only, so the flow ends with the
    // success told above.
    const std::optional<UploadPlan> plan = PlannedUpload();
    if (!plan) {
        NYX_LOG("SDKFS...LocalImageCallBack file config null, return");
        return;
    }
    // Reached when Java sent no buffer or it could not be read. The local success has been told by
    // then and no upload is started.
    if (bytes.empty()) {
        NYX_LOG("SDKFS...LocalImageCallBack buffer is null, return");
        return;
    }
    NYX_LOG("SDKFS...LocalImageCallBack do UploadProfile.size={0}", static_cast<int64_t>(bytes.size()));
    // After the local success, so the game hears of the picture before its upload.
    HandleAvatarUpload(bytes, plan->Mime, plan->Settings);
}

/// Java's answer with the picked picture, on a Java thread. The picker keeps its listener past a quit, and the player
/// may pick after it: that picture is the ended run's, neither uploaded nor told to the next run's flow.
void OnLocalImage(const RunTicket& run, int32_t code, const std::optional<std::string>& message,
                  const Java::Object& bytesObj) {
    if (run.Drops("A picked profile picture")) {
        return;
    }
    const std::string text = message.value_or(std::string());
    NYX_LOG("SDKFS...LocalImageCallBack code {0} , msg {1}", code, text);
    try {
        Base::Bytes bytes;
        // The bytes are fetched from the Java object here, before the move to the main thread, so
        // the queued task carries plain data and no Java reference.
        if (code == PickerPicked) {
            try {
                bytes = bytesObj ? bytesObj.Get<Base::Bytes>("Buffer") : Base::Bytes();
            } catch (const std::exception&) {
                // A buffer that cannot be read becomes an empty one and does not end the answer:
                // the game still hears that a picture was picked, and AnswerPick leaves out the
                // upload.
                bytes.clear();
            }
        }
        // The bytes are moved into the task to spare a copy of the whole picture; the local
        // variable is not to be used after this.
        NyxThreadMgr::RunInMainThread(
            [run, code, text, bytes = std::move(bytes)] { AnswerPick(run, code, text, bytes); });
    } catch (const std::exception& error) {
        NYX_LOG("SDKFS...LocalImageCallBack ex {0}", Base::Describe(error));
    }
}

// Opens the Android picker with the settings as JSON. The picture comes back later through the
// listener, so returning from here says nothing about the choice. An exception on the way is told
// to the game as an error of this flow.
void LoadAndroidProfile(const Java::Object& activity, const std::shared_ptr<ProfileFileConfig>& config) {
    NYX_LOG("SDKFS...LoadAndroidProfile");
    try {
        const std::string json = config->ToJson();
        auto listener = std::make_shared<Java::Proxy>(ProfileInterface);
        // The ticket is taken now, while the flow starts, and travels with the listener. An answer
        // is thereby checked against the run that opened the picker and not against the one in
        // progress when it arrives.
        listener->On("LocalImageCallBack", [run = RunTicket::Current()](
                                               int32_t code, const std::optional<std::string>& message,
                                               const Java::Object& bytes) { OnLocalImage(run, code, message, bytes); });
        {
            // Stored before the picker opens, because the answer comes on another thread and needs
            // the mime from here.
            const std::lock_guard lock(Flow().Mutex);
            Flow().FileSettings = config;
            Flow().Listener = listener;
        }
        const Java::Class picker(ProfileActivityClass);
        // The listener has to be registered before FetchProfile opens the picker, otherwise an
        // early answer would have no one to go to.
        picker.CallStatic("setProfileInterface", Java::Object(listener));
        picker.CallStatic("FetchProfile", activity, json);
    } catch (const std::exception& error) {
        NYX_LOG("SDKFS...LoadAndroidProfile ex:{0}", Base::Describe(error));
        SDKFileServer::InvokeUserProfileErrorCallback("call exception as:" + std::string(error.what()));
    }
}

// Logs a failed save and tells it to the caller, with the same text for both. It calls back
// directly on the current thread, unlike the answer from Java, which SaveImageToGallery moves to
// the main thread.
void AnswerSave(const SDKFileServer::SaveImageToGalleryCallback& callback, const std::string& text) {
    NYX_LOG(text);
    if (callback) {
        callback(false, text);
    }
}

} // namespace

// Every key is written whatever is set, so the Java side finds a fixed shape: missing texts become
// empty text and a missing tailor becomes null. The enums go out as their numbers, so renumbering
// them changes what Java receives.
std::string ProfileUpload::ProfileFileConfig::ToJson() const {
    Base::ValueMap json;
    json.Set("compressType", static_cast<int64_t>(compressType));
    json.Set("uploadType", static_cast<int64_t>(uploadType));
    json.Set("authorities", authorities.value_or(std::string()));
    json.Set("mime", mime.value_or(std::string()));
    if (tailor) {
        json.Set("tailor", Base::ValueMap{{"type", tailor->type.value_or(std::string())},
                                          {"width", tailor->width},
                                          {"quality", tailor->quality},
                                          {"size", tailor->size}});
    } else {
        json.Set("tailor", Base::Value());
    }
    return PlainJSON::Serialize(Base::Value(std::move(json)));
}

// The message is passed through when it looks like a JSON object and wrapped under "err"
// otherwise, so the game gets an object in both cases. The data argument stays empty.
void SDKFileServer::InvokeUserProfileErrorCallback(const std::optional<std::string>& errorMessage) {
    Dispatch(Status::ERROR, JsonOrWrapped("err", errorMessage), std::string());
}

void SDKFileServer::InvokeUserProfileCancelCallback(const std::optional<std::string>& cancelMessage) {
    Dispatch(Status::CANCEL, JsonOrWrapped("cancel", cancelMessage), std::string());
}

// The key here is "error", whereas the other failures use "err"; a receiver has to look for the
// name that belongs to the status.
void SDKFileServer::InvokeUserProfileImageTooLargeCallback(const std::optional<std::string>& errorMessage) {
    Dispatch(Status::IMAGE_TOO_LARGE, JsonOrWrapped("error", errorMessage), std::string());
}

// Both values are always wrapped, even when they hold JSON. A picker text of {"a":1} arrives as a
// string inside "success", so the receiver parses twice to reach its members.
void SDKFileServer::InvokeUserProfileLocalSuccessCallback(const std::optional<std::string>& successInfo,
                                                          const std::optional<std::string>& localUri) {
    Dispatch(Status::LOCAL_SUCCESS, JsonOf("success", successInfo), JsonOf("local_uri", localUri));
}

// The status comes from the caller, which separates a refusal by the audit from other failures.
// The message is always wrapped, so a raw JSON reply becomes a string under "err".
void SDKFileServer::InvokeUserProfileUploadErrorCallback(const std::optional<std::string>& errorMessage,
                                                         SDKFileProfileStatus status) {
    Dispatch(status, JsonOf("err", errorMessage), std::string());
}

// The two parts differ in form: the message is always wrapped under "success", while data that is
// a JSON object already goes out unwrapped. A result of [1] arrives as {"upload":"[1]"}.
void SDKFileServer::InvokeUserProfileUploadSuccessCallback(const std::optional<std::string>& successInfo,
                                                           const std::optional<std::string>& data) {
    NYX_LOG("InvokeUserProfileUploadSuccessCallback successInfo: " + successInfo.value_or(std::string()) +
            ", data: " + data.value_or(std::string()));
    Dispatch(Status::UPLOAD_SUCCESS, JsonOf("success", successInfo), JsonOrWrapped("upload", data));
}

// Copies the progress callback under the lock and calls it after release, on the thread that
// reports the progress. A flow started without one passes over the report.
void SDKFileServer::InvokeProfileUploadProgressCallback(int64_t uploaded, int64_t length) {
    ProfileUploadProgress progress;
    {
        const std::lock_guard lock(Flow().Mutex);
        progress = Flow().Progress;
    }
    if (progress) {
        progress(uploaded, length);
    }
}

// Starts a profile flow: stores the callbacks, checks the settings, finds the activity and opens
// the picker. Without a callback nothing happens and the running flow keeps its own. Each later
// failure is told through the callback just stored.
void SDKFileServer::SelectUserProfile(ProfileConfigPtr userProfileConfig, GetProfileUploadCallBack callBack,
                                      ProfileUploadProgress profileUploadProgress) {
    NYX_LOG("GetUserProfile");
    if (!callBack) {
        NYX_LOG("GetUserProfile callBack is null, return");
        return;
    }
    {
        // Stored before the settings are checked, so the errors below reach the new caller and not
        // the one of the flow before. The block ends the lock early, because Dispatch takes the
        // same mutex.
        const std::lock_guard lock(Flow().Mutex);
        Flow().Callback = std::move(callBack);
        Flow().Progress = std::move(profileUploadProgress);
    }
    if (!userProfileConfig) {
        NYX_LOG("GetUserProfile userProfileConfig is null, return");
        InvokeUserProfileErrorCallback("userProfileConfig is null");
        return;
    }
    if (!userProfileConfig->FileConfig()) {
        NYX_LOG("GetUserProfile userProfileConfig.FileConfig is null, return");
        InvokeUserProfileErrorCallback("userProfileConfig.FileConfig is null");
        return;
    }
    {
        // The settings must be in place before the picker opens, since PlannedUpload reads them
        // when the picture comes back.
        const std::lock_guard lock(Flow().Mutex);
        Flow().Settings = userProfileConfig;
    }
    const std::string activityName = userProfileConfig->AndroidMainActivityFullName().value_or(std::string());
    if (activityName.empty()) {
        NYX_LOG("GetUserProfile android must has MainActivityFullName, return");
        InvokeUserProfileErrorCallback("android must has MainActivityFullName");
        return;
    }
    // The activity is needed to open the picker on top of the game, so the flow cannot go on
    // without it.
    const Java::Object activity = FindActivity(activityName);
    if (!activity) {
        NYX_LOG("GetUserProfile Main Activity not found, return");
        InvokeUserProfileErrorCallback("Main Activity not found at " + activityName);
        return;
    }
    LoadAndroidProfile(activity, userProfileConfig->FileConfig());
}

// Takes the picker's answer from the iOS side, where the picture is named by a URI inside the
// message and not sent as bytes. The answer is told on the main thread first, and the upload is
// queued after it. The last argument is not used.
void SDKFileServer::IOS_Native_Callback(int32_t code, const std::optional<std::string>& message,
                                        const std::optional<std::string>&) {
    const std::string text = message.value_or(std::string());
    NYX_LOG("SDKFS...IOS_Native_Callback code: {0} message: {1}", code, text);
    try {
        std::optional<std::string> imageUri;
        if (const std::optional<Base::ValueMap> object = CommonUtil::String2dict(text)) {
            // A message that is no dictionary, or whose "image_uri" is missing or no text, leaves
            // the URI empty. The pick is still told, and SendImage2Server then declines the
            // upload.
            if (const Base::Value* uri = object->Find(std::string("image_uri")); uri && uri->IsText()) {
                imageUri = uri->AsText();
            }
        }
        // Everything is captured by value, because the task outlives this call and its arguments.
        NyxThreadMgr::RunInMainThread([code, text, imageUri] {
            if (code == PickerCancelled) {
                InvokeUserProfileCancelCallback(text);
            } else if (code == PickerPicked) {
                InvokeUserProfileLocalSuccessCallback(text, imageUri);
            } else if (code == PickerTooLarge) {
                InvokeUserProfileImageTooLargeCallback(text);
            } else {
                InvokeUserProfileErrorCallback(text);
            }
        });
        if (code != PickerPicked) {
            return;
        }
        // The same test as on Android: a flow that asked for no upload ends with the local picture.
        if (!PlannedUpload()) {
            NYX_LOG("SDKFS...IOS_Native_Callback file config null, return");
            return;
        }
        NYX_LOG("SDKFS...IOS_Native_Callback SendImage2Server");
        // Queued as a second task behind the local success, and on the main thread because
        // HandleAvatarUpload reads the character and token there.
        NyxThreadMgr::RunInMainThread([imageUri] { SendImage2Server(imageUri); });
    } catch (const std::exception& error) {
        NYX_LOG("SDKFS...IOS_Native_Callback ex: {0}", Base::Describe(error));
    }
}

// Reads the picked file from its path and uploads it with the current flow's settings. An empty
// path, missing settings or an unreadable file ends it with at most a log line; the flow's
// callback is not called for these.
void SDKFileServer::SendImage2Server(const std::optional<std::string>& uri) {
    if (!uri || uri->empty()) {
        NYX_LOG("SDKFS...SendImage2Server uri is invalid.");
        return;
    }
    NYX_LOG("SDKFS...SendImage2Server uri:" + *uri);
    std::shared_ptr<UserProfileConfig> settings;
    std::optional<std::string> mime;
    {
        // Both values are taken under one lock, so they come from the same moment. The block
        // closes before the file is read, which keeps disk access from holding up other users of
        // the flow.
        const std::lock_guard lock(Flow().Mutex);
        settings = Flow().Settings;
        mime = Flow().FileSettings ? Flow().FileSettings->mime : std::nullopt;
    }
    if (!settings) {
        return;
    }
    Base::Bytes bytes;
    try {
        bytes = Base::File::ReadBytes(*uri);
    } catch (const std::exception& error) {
        NYX_LOG("SDKFS...SendImage2Server ex:{0}", Base::Describe(error));
        return;
    }
    NYX_LOG("SDKFS...SendImage2Server do UploadProfile");
    HandleAvatarUpload(bytes, mime, settings);
}

// Hands Java an object name and a method name and returns at once. The picked image does not come
// back through this call, and a Java failure is logged without reaching the caller.
void SDKFileServer::InvokeAndroidAlbum(const std::string& objectName, const std::string& methodName) {
    NYX_LOG("SDKFS...InvokeAndroidAlbum.methodName=" + methodName + " objectName=" + objectName);
    try {
        Java::Class(AlbumClass).CallStatic("OpenAlbum", objectName, methodName);
    } catch (const std::exception& error) {
        NYX_LOG("Exception invoke android album.e=" + std::string(error.what()));
    }
}

void SDKFileServer::InvokeAndroidAlbumWithoutCompress(const std::string& objectName, const std::string& methodName) {
    NYX_LOG("SDKFS...OriginAndroidAlbumWithoutCompress");
    try {
        // Same arguments as OpenAlbum; only the Java method differs, so a change to one call
        // usually concerns the other too.
        Java::Class(AlbumClass).CallStatic("OpenAlbumWithoutCompress", objectName, methodName);
    } catch (const std::exception& error) {
        NYX_LOG("Exception invoke android album without compress.e=" + std::string(error.what()));
    }
}

void SDKFileServer::OriginImageSelectView(GetImageCallback callBack) {
    if (callBack) {
        const std::lock_guard lock(Flow().Mutex);
        Flow().ImageCallback = std::move(callBack);
    }
}

// Writes the picture into the temporary folder and lets Java copy it to the album from there. The
// checks answer through AnswerSave before anything is written. The callback may be empty.
void SDKFileServer::SaveImageToGallery(const std::optional<Base::Bytes>& imageData,
                                       const std::optional<std::string>& filename,
                                       SaveImageToGalleryCallback callback) {
    if (!imageData || imageData->empty()) {
        AnswerSave(callback, "SaveImageToGallery return, imageData is null or length is 0.");
        return;
    }
    // The name comes from the game and becomes a path that is written: it must stay one file in the folder.
    const std::string name =
        filename ? *filename : "Image_" + Base::DateTime::Now().ToString("yyyyMMdd_HHmmss") + ".png";
    // A given name is used as it stands, extension included, so one such as "../a.png" that would
    // leave the folder is refused here. The generated name passes the same test.
    if (!Base::Path::IsSafeName(name)) {
        AnswerSave(callback, "SaveImageToGallery return, filename is invalid: " + name);
        return;
    }
    const std::string folder = Engine::Application::TemporaryCachePath();
    if (Base::IsBlank(folder)) {
        AnswerSave(callback, "SaveImageToGallery return, no temporary folder.");
        return;
    }
    const std::string path = Base::Path::Combine(folder, name);
    try {
        // The file has to be complete before the Java call, because Java receives only its path
        // and reads the picture from there.
        Base::KeptFile::Write(path, *imageData);
        // Each save keeps its own callback, so overlapping saves each hear their own answer.
        auto listener = std::make_shared<Java::Proxy>(GalleryInterface);
        // Java may answer on a thread of its own, so the result is carried to the main thread. The
        // text is copied into the task, with an absent message turned into empty text.
        listener->On("onSaveImage2Gallery", [callback](bool isSuccess, const std::optional<std::string>& message) {
            NyxThreadMgr::RunInMainThread([callback, isSuccess, text = message.value_or(std::string())] {
                if (callback) {
                    callback(isSuccess, text);
                }
            });
        });
        Java::Class(FileHandlerClass).CallStatic("saveImage2Album", path, Java::Object(listener));
    } catch (const std::exception& error) {
        AnswerSave(callback, "SaveImageToGallery exception: " + std::string(error.what()));
    }
}

// Loads the whole file into memory and goes on as SaveImageToGallery does, which checks the name
// and the size. Without a filename the album gets a generated name, not the name of the source
// file.
void SDKFileServer::SaveImagePathToGallery(const std::optional<std::string>& imagePath,
                                           const std::optional<std::string>& filename,
                                           SaveImageToGalleryCallback callback) {
    if (!imagePath || Base::IsBlank(*imagePath)) {
        AnswerSave(callback, "SaveImageToGallery return, imagePath is null or white space.");
        return;
    }
    if (!Base::File::Exists(*imagePath)) {
        AnswerSave(callback, "SaveImageToGallery return, image file does not exist at path: " + *imagePath);
        return;
    }
    Base::Bytes bytes;
    try {
        // The file may vanish or be unreadable even after the existence test, so a failed read is
        // caught and answered here as well.
        bytes = Base::File::ReadBytes(*imagePath);
    } catch (const std::exception& error) {
        AnswerSave(callback, "SaveImageToGallery exception: " + std::string(error.what()));
        return;
    }
    SaveImageToGallery(bytes, filename, std::move(callback));
}

void SDKFileServer::SaveTextureToGallery(const Engine::Ref<Engine::Texture>& tex,
                                         const std::optional<std::string>& filename,
                                         SaveImageToGalleryCallback callback) {
    if (!tex) {
        AnswerSave(callback, "SaveImageToGallery return, texture is null.");
        return;
    }
    // The texture is encoded as PNG whatever extension the filename has, since a given name is not
    // altered. An encoding that yields no bytes is answered by the empty test in
    // SaveImageToGallery.
    SaveImageToGallery(tex->EncodePng(), filename, std::move(callback));
}

// Uploads nothing: each call is answered at once with failure and the names of the methods to use.
// The signature stays so that existing callers still build and get a reply.
void SDKFileServer::UploadImage(const std::optional<std::string>&, FileCheckType, const std::string&,
                                const std::string&, const std::string&, UploadImageCallBack callback,
                                const std::string&) {
    NYX_LOG("FileServer UploadImage is obsolete.");
    if (callback) {
        callback(false, "UploadImage is obsolete,replace by call static method UploadChatImage or UploadUserAvatar",
                 std::nullopt);
    }
}

// Like UploadImage, it ignores its data and answers with failure on the calling thread, before it
// returns. The progress callback is never called.
void SDKFileServer::UploadProfile(const std::optional<Base::Bytes>&, V3UploadCallBack callBack, V3UploadProgress,
                                  const std::string&, FileCheckType, const CheckProviders&, const std::string&) {
    NYX_LOG("FileServer UploadProfile is obsolete.");
    if (callBack) {
        callBack(false, "UploadProfile is obsolete,replace by call static method UploadChatImage or UploadUserAvatar",
                 std::nullopt);
    }
}

} // namespace NYX
