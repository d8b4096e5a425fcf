// The device's push services: the vendor plug-in that the package ships, Firebase, Huawei push, JPush, and the badge
// helper. Each hands out a token once it is started, on the device's UI thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace Simulated {

/// The plug-in "xiaomi", the tokens "<service>-token-1", and Firebase's dependencies present.
void InstallPush();

enum class PushService { Plugin, Firebase, Huawei, JPush };

/// The entries of the package's plug-in folder; nothing when the folder cannot be listed.
void SetPushPlugins(std::optional<std::vector<std::string>> entries);
/// The token that the service hands out from now on.
void SetPushToken(PushService service, std::string token);
/// The code with which Firebase's dependency check answers (2000 for success).
void SetFirebaseDependencyCode(int code);
/// Reports a token again, as a service does when it renews one: Firebase through its change listener, JPush through
/// "onRegistrationId", the others through their token method.
void RenewPushToken(PushService service);
/// While held, Firebase keeps each token request's answer, as a wrapper that waits on its service does, until
/// `AnswerOldestFirebaseTokenRequest` gives it.
void HoldFirebaseTokenRequests(bool hold);
/// The token requests that Firebase holds.
[[nodiscard]] size_t HeldFirebaseTokenRequests();
/// Answers the oldest held token request with the current token; false when none is held.
bool AnswerOldestFirebaseTokenRequest();
/// A push message, delivered to Huawei's listener.
void DeliverHuaweiMessage(std::string message);
/// A push message, delivered to Firebase's message listener.
void DeliverFirebaseMessage(std::string message);
/// How often the icon's badge has been reset.
[[nodiscard]] int BadgeResets();
/// The app id of Huawei's last start.
[[nodiscard]] std::string HuaweiPushAppId();

} // namespace Simulated
