#include "boot/controller/CodePatches.h"

#include "app/code/ILPatchMgr.h"
#include "base/ErrorText.h"
#include "base/text/Strings.h"
#include "boot/Report.h"
#include "boot/application/AppInfos.h"
#include "boot/screens/CommonMsgUIProxy.h"
#include "content/cache/EngineCacheMgr.h"
#include "integrations/hub/SDKHandler.h"
#include "platform/code/PatchRuntime.h"
#include "resources/bundles/BundleManager.h"
#include "resources/facade/ResourceMgr.h"

namespace KVN::Boot {
namespace {

using namespace ResourceManagement;

/// Empty, for a patch to fill with work that must follow the early load.
const Engine::Patchable<void()> OnEarlyPatchV84D1OrNewer("KVN.GameBoot.OnEarlyPatchV84D1OrNewer", [] {});

bool IsV84D1OrNewer() {
    return AppInfos::ClientVersion() >= DottedVersion("0.84.1");
}

Base::Task<> ShowPatchFailure(const std::exception_ptr& error) {
    constexpr const char* BoxText = "Code patch failed";
    const Base::ErrorText text = Base::TextOf(error);
    D::Error("Code patch failed: " + text.Message + "\r\n" + text.StackTrace);
    const Base::CompletionSource<> confirmed;
    ReportStop(BoxText);
    ::UI::CommonMsgUIProxy::ShowInternalErrorMessage([confirmed] { confirmed.TrySetResult(); }, BoxText);
    return confirmed.GetTask();
}

} // namespace

Base::Task<> LoadPatches() {
    ReportStage("Applying the code patches");
    std::optional<Base::Task<>> failureConfirmed;
    ILPatchMgr::Init([](const std::string& path) { return ResourceMgr::LoadTextUnmanagedStream(path); },
                     &ShouldApplyPatch,
                     [&](const std::exception_ptr& error) { failureConfirmed = ShowPatchFailure(error); }, false);
    if (!failureConfirmed) {
        SDKHandler::TraceApplicationLog("Login_PatchSuc", {});
    }
    return failureConfirmed.value_or(Base::Task<>());
}

bool ShouldApplyPatch(const std::string& moduleName) {
    const auto bundle =
        BundleManager::GetBundleName(Base::ToLower(ILFixSettings::OutputFolder() + "/" + moduleName + ".patch.bytes"));
    return bundle && !bundle->bundleName.empty() && !BundleManager::IsInternalBundle(bundle->bundleName);
}

void OnEarlyPatch() {
    if (IsV84D1OrNewer()) {
        OnEarlyPatchV84D1OrNewer();
    }
}

void PostLoadPatches() {
    if (IsV84D1OrNewer()) {
        EngineCacheMgr::MarkAsUsed(AppInfos::HotfixSourceName);
    }
}

} // namespace KVN::Boot
