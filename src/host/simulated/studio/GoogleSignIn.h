// The studio's Google sign-in wrapper: a Google account that signs in when asked.
#pragma once

#include <string>
#include <vector>

namespace Simulated {

inline constexpr const char* GoogleSignInClass = "com.nyx.sdk.auth.googlelogin.NYXGLoginInterface";

enum class GoogleSignInOutcome { Success, Cancel, Fail, Twice, Never };

struct GoogleAccount {
    std::string Id = "110000000000000000001";
    std::string IdToken = "eyJhbGciOiJSUzI1NiJ9.google-id-token.sig";
    std::string Email = "ann@example.com";
    /// The profile that the wrapper hands over as JSON text; it may be anything.
    std::string Extension = R"({"displayName":"Ann Lee","givenName":"Ann","familyName":"Lee",)"
                            R"("photoUrl":"https://lh3.example/ann.png","phoserverAuthCodetoUrl":"4/0server-code"})";
};

/// Initialises successfully and signs in as the default account. Every answer comes on the UI thread.
void InstallGoogleSignIn();
/// How the next sign-ins end, until changed.
void ScriptGoogleSignIn(GoogleSignInOutcome outcome);
void SetGoogleAccount(GoogleAccount account);
/// Whether Initialize reports success.
void SetGoogleInitSucceeds(bool succeeds);
/// The wrapper's calls so far, each its name and the client id or flag it was given.
[[nodiscard]] std::vector<std::string> GoogleSignInCalls();

} // namespace Simulated
