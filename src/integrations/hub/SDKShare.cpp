/*
 * Hands a link to the Facebook SDK, or to WhatsApp through an Android send intent, and turns the
 * outcome into a result code for the caller's callback. The static entry point only picks the
 * registered module and passes the arguments on. Each module has its own sharing flag, which is up
 * while a share is under way and makes further calls return at once. Facebook's result comes from
 * the SDK's callback, WhatsApp's from the application's resume.
 */
#include "integrations/hub/SDKShare.h"

#include "base/codec/Url.h"
#include "core/device/AndroidUtility.h"
#include "core/log/D.h"
#include "core/sdk/SDKManager.h"
#include "integrations/wrappers/FacebookAnalytics.h"
#include "platform/engine/Application.h"
#include "platform/vendors/Facebook.h"
#include "platform/vendors/Vendor.h"

namespace KVN {
namespace {

using Facebook = Vendors::Vendor<Vendors::Facebook>;
using ResultCode = SDKShare::ResultCode;

constexpr const char* IntentClass = "android.content.Intent";
constexpr int GetActivitiesFlag = 1;
/// A share that never takes the player out of the game stops blocking others after this long.
constexpr double ShareGuardSeconds = 10;

std::shared_ptr<ISDKShareByLink> ModuleFor(SDKShare::Platform platform) {
    if (platform == SDKShare::Platform::WhatsApp) {
        return SDKManager::Get<WhatsAppShare>();
    }
    return SDKManager::Get<FacebookShare>();
}

// Fetches the whole package list and then asks for one entry at a time, each through Java calls,
// so the cost grows with the number of packages ahead of the match.
bool IsInstalled(std::string_view package) {
    const auto manager = Android::AndroidUtility::GetCurrentActivity().Call<Java::Object>("getPackageManager");
    const auto packages = manager.Call<Java::Object>("getInstalledPackages", GetActivitiesFlag);
    for (int i = 0, count = packages.Call<int>("size"); i < count; ++i) {
        if (packages.Call<Java::Object>("get", i).Get<std::string>("packageName") == package) {
            return true;
        }
    }
    return false;
}

void SendText(const std::string& package, const std::string& title, const std::string& text) {
    const Java::Object intent = Java::New(IntentClass);
    intent.Call<Java::Object>("setAction", intent.GetStatic<std::string>("ACTION_SEND"));
    intent.Call<Java::Object>("setType", "text/plain");
    intent.Call<Java::Object>("putExtra", intent.GetStatic<std::string>("EXTRA_SUBJECT"), title);
    intent.Call<Java::Object>("putExtra", intent.GetStatic<std::string>("EXTRA_TEXT"), text);
    // Limits the intent to this one app, so that the chooser does not offer other receivers of
    // plain text.
    intent.Call<Java::Object>("setPackage", package);
    const auto chooser = intent.CallStatic<Java::Object>("createChooser", intent, title);
    Android::AndroidUtility::GetCurrentActivity().Call("startActivity", chooser);
}

} // namespace

void SDKShare::ShareLinkUrl(Platform platform, const std::string& title, const std::string& desc,
                            const std::string& url, bool flag, Callback cb) {
    if (const auto module = ModuleFor(platform)) {
        module->ShareLinkUrl(title, desc, url, flag, std::move(cb));
    }
}

void FacebookShare::Init(const std::shared_ptr<ISDKContext>& /*context*/) {
    if (Engine::Application::IsEditor()) {
        return;
    }
    ::SDK::FacebookUtility::InitFacebook([] {
        KVN_LOG_IN("Init", "FB Init complete");
        KVN_LOG_IN("Init", "FB.AppId=" + Facebook::Get()->AppId());
        KVN_LOG_IN("Init", "FB.GraphApiVersion=" + Facebook::Get()->GraphApiVersion());
        KVN_LOG_IN("Init", "FacebookShare init success!");
    });
    // Raised once the start has been requested, not by the callback above. In the editor it stays
    // false, so shares are ignored there.
    s_Initialized = true;
}

void FacebookShare::ShareLinkUrl(const std::string& title, const std::string& desc, const std::string& url,
                                 bool /*flag*/, SDKShare::Callback cb) {
    if (s_IsSharing || !s_Initialized) {
        return;
    }
    // Parsed only for the exception. It comes before the flag is raised, so a malformed url leaves
    // the module free for the next share.
    static_cast<void>(Base::Url::Parse(url));
    auto onResult = [cb = std::move(cb)](const Vendors::Facebook::ShareResult& result) {
        // Lowered before the callback runs, so that the callback may start another share.
        s_IsSharing = false;
        if (cb) {
            cb(result.Cancelled || !result.Error.empty() ? ResultCode::Error : ResultCode::Success);
        }
        KVN_LOG_IN("ShareLinkUrl", "FB.ShareLineUrl result postId=[{0}]", result.PostId);
    };
    // Raised before the call: if the result arrived inside ShareLink and the flag went up
    // afterwards, it would stay up and block later shares.
    s_IsSharing = true;
    try {
        Facebook::Get()->ShareLink({.Url = url, .Title = title, .Description = desc}, std::move(onResult));
    } catch (...) {
        s_IsSharing = false;
        throw;
    }
}

bool WhatsAppShare::Available() {
    return !Engine::Application::IsEditor();
}

void WhatsAppShare::ShareLinkUrl(const std::string& title, const std::string& desc, const std::string& url,
                                 bool /*flag*/, SDKShare::Callback cb) {
    if (m_IsSharing || !Available()) {
        return;
    }
    // Stored before the installation check, because Finish takes the callback from this member.
    m_OnShared = std::move(cb);
    if (!IsInstalled(PackageName)) {
        D::Error("WhatsApp应用程序没有安装！");
        Finish(ResultCode::AppNotInstall);
        return;
    }
    SendText(PackageName, title, desc + "\n\n" + url);
    // Raised only after the intent has gone out, so an exception from SendText does not block
    // later shares.
    m_IsSharing = true;
    // The handle is kept so that Finish can end the countdown. Take a share at 0 s, a return at 3
    // s and a new share at 5 s: the first countdown, left running, would lower the new share's
    // flag at 10 s.
    m_Timer = TimerManager::CountDown(ShareGuardSeconds, {this, [this] { m_IsSharing = false; }});
}

void WhatsAppShare::OnApplicationPause(bool isPause) {
    if (!isPause && m_IsSharing) {
        Finish(ResultCode::Success);
    }
}

// The callback comes last, so that it may start another share.
void WhatsAppShare::Finish(ResultCode result) {
    m_IsSharing = false;
    if (const TimerManager::Handle timer = std::exchange(m_Timer, nullptr)) {
        timer->Destroy();
    }
    // The member is emptied before the call, so a share started by the callback can store its own
    // callback there without losing it.
    if (const SDKShare::Callback callback = std::exchange(m_OnShared, nullptr)) {
        callback(result);
    }
}

} // namespace KVN
