#pragma once

namespace Simulated {

inline constexpr const char* CustomerServiceClass = "com.nyx.aics.AiCustomServiceSDK";
inline constexpr const char* DiagnoseManagerClass = "com.nyx.aics.diagnose.AICSDiagnoseManager";
inline constexpr const char* DiagnoseResultClass = "com.nyx.aics.diagnose.Result";
inline constexpr const char* AnimManagerClass = "com.nyx.sdk.anim.AnimManager";
inline constexpr const char* AudioRecorderClass = "com.nyx.sdk.utils.AudioRecordManager";
inline constexpr const char* ConsentDialogClass = "com.nyx.sdk.ad.permissions.NyxADPermissionsManager";

/// Customer service, its network diagnosis, the loading animation, the voice recorder and the consent dialog. Nothing
/// is shown: a page closes at once and succeeds, a recording is an empty file, and the player consents to everything.
void InstallFeatures();

} // namespace Simulated
