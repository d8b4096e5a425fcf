// The studio's web view for the partner's real-name profile page.
#pragma once

#include <string>
#include <vector>

namespace Simulated {

inline constexpr const char* RealNameWebViewClass = "com.nyx.sdk.webview.QuolbaRealNameWebView";

struct RealNamePage {
    std::string Url;
    bool Cancelable = false;
};

/// A page stays open until ClosePartnerRealNamePage.
void InstallRealNameWebView();

/// The pages shown so far, oldest first.
[[nodiscard]] std::vector<RealNamePage> PartnerRealNamePages();
/// The player closes the open page; its listener hears on the UI thread. False when none is open.
bool ClosePartnerRealNamePage();

} // namespace Simulated
