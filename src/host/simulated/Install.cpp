#include "host/simulated/Install.h"

#include "host/simulated/DeviceState.h"
#include "host/simulated/android/Activity.h"
#include "host/simulated/android/AlertDialog.h"
#include "host/simulated/android/DeviceFacts.h"
#include "host/simulated/android/Display.h"
#include "host/simulated/android/FrameworkUtility.h"
#include "host/simulated/android/Process.h"
#include "host/simulated/android/Sharing.h"
#include "host/simulated/android/Vibrator.h"
#include "host/simulated/java/Library.h"
#include "host/simulated/java/StandIn.h"
#include "host/simulated/studio/AliPay.h"
#include "host/simulated/studio/Channel.h"
#include "host/simulated/studio/ChatLibrary.h"
#include "host/simulated/studio/Features.h"
#include "host/simulated/studio/GlobalChannel.h"
#include "host/simulated/studio/GoogleSignIn.h"
#include "host/simulated/studio/HuaweiPurchases.h"
#include "host/simulated/studio/InternalChannel.h"
#include "host/simulated/studio/LoginWrappers.h"
#include "host/simulated/studio/Network.h"
#include "host/simulated/studio/OneClick.h"
#include "host/simulated/studio/PayWrappers.h"
#include "host/simulated/studio/Pictures.h"
#include "host/simulated/studio/PlayBilling.h"
#include "host/simulated/studio/PlayGames.h"
#include "host/simulated/studio/RealNameWebView.h"
#include "host/simulated/studio/RiskInfo.h"
#include "host/simulated/studio/SdkCore.h"
#include "host/simulated/studio/Wechat.h"
#include "host/simulated/studio/WechatPayH5.h"
#include "host/simulated/vendors/Ads.h"
#include "host/simulated/vendors/Analytics.h"
#include "host/simulated/vendors/CloudStream.h"
#include "host/simulated/vendors/CrashReporter.h"
#include "host/simulated/vendors/FacebookLogin.h"
#include "host/simulated/vendors/InputMapping.h"
#include "host/simulated/vendors/Push.h"
#include "host/simulated/vendors/SignIn.h"
#include "host/simulated/vendors/SoundEngine.h"
#include "platform/vendors/Vendor.h"

#include <mutex>

namespace Simulated {
namespace {

/// The outside SDKs that only stand behind their interfaces. A test may take one away, to see a build without it, so
/// RestoreInstalled puts them all back.
void InstallVendors() {
    // Static, so a repeated call puts back the same two objects rather than new ones: pointers to
    // them stay good across a restore, and state kept inside them is not reset here.
    static const auto s_CloudStream = std::make_shared<CloudStream>();
    static const auto s_InputMapping = std::make_shared<InputMapping>();
    Vendors::Vendor<Vendors::CloudStream>::Install(s_CloudStream);
    InstallAds();
    InstallFacebookLogin();
    InstallSignIn();
    Vendors::Vendor<Vendors::SoundEngine>::Install(SoundEngine::Instance());
    Vendors::Vendor<Vendors::CrashReporter>::Install(CrashReporter::Instance());
    Vendors::Vendor<Vendors::InputMapping>::Install(s_InputMapping);
}

} // namespace

void Install() {
    static std::once_flag s_Once;
    // Threads that call at the same time wait here until the first has finished, so none goes on
    // with half a device. If an installer throws, the flag stays unset and the next call starts
    // again from the top.
    std::call_once(s_Once, [] {
        InstallJavaLibrary();
        InstallActivity();
        InstallAlertDialog();
        InstallDisplay();
        InstallFrameworkUtility();
        InstallProcess();
        InstallSharing();
        InstallVibrator();
        InstallDeviceFacts();
        InstallSdkCore();
        InstallNetwork();
        InstallChatLibrary();
        InstallChannel();
        InstallFeatures();
        InstallRiskInfo();
        InstallInternalChannel();
        InstallPlayGames();
        InstallGlobalChannel();
        InstallPlayBilling();
        InstallHuaweiPurchases();
        InstallPayWrappers();
        InstallGoogleSignIn();
        InstallRealNameWebView();
        InstallLoginWrappers();
        InstallWechat();
        InstallWechatPayH5();
        InstallAliPay();
        InstallOneClick();
        InstallPictures();
        InstallAnalytics();
        InstallPush();
        InstallVendors();
        // The call above fills the slots for the first test; this entry fills them again on each
        // restore, which happens once the Java side is back as installed.
        Detail::DeviceStates().Add(InstallVendors);
        // Comes after the installers, since RestoreInstalled returns the Java side to how this
        // function left it; a new installer belongs above this line.
        KeepInstalled();
    });
}

} // namespace Simulated
