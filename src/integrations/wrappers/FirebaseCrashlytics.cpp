/*
 * Passes log lines, exceptions and identifying tags to Crashlytics once the shared Firebase gate
 * has opened. Two events arrive in no fixed order: the gate's answer, which raises the initialized
 * flag, and a context that carries player information. Both lead to SetCrashlytics, so the tags
 * are written again whichever comes last. In the editor Init registers nothing, and the logging
 * calls return silently.
 */
#include "integrations/wrappers/FirebaseCrashlytics.h"

#include "app/quality/GameQuality.h"
#include "core/log/D.h"
#include "integrations/hub/Providers.h"
#include "integrations/wrappers/FirebaseGlobal.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "platform/vendors/Vendor.h"

namespace KVN {
namespace {

using Engine::Application;
using Crashlytics = Vendors::Vendor<Vendors::Crashlytics>;

} // namespace

void FirebaseCrashlytics::Init(const std::shared_ptr<ISDKContext>& /*context*/) {
    if (Application::IsEditor()) {
        return;
    }
    // The lambda holds a shared_ptr, so the object outlives the wait. shared_from_this throws
    // std::bad_weak_ptr unless a shared_ptr already owns the object.
    FirebaseGlobal::WhenAvailable([self = shared_from_this()] {
        self->OnFirebaseInitialized();
        KVN_LOG_IN("Init", "Firebase Crashlytics initialized");
    });
}

void FirebaseCrashlytics::OnContextChanged(const std::shared_ptr<ISDKContext>& context) {
    // A context that offers no player information leaves the earlier provider in place.
    if (auto provider = std::dynamic_pointer_cast<ISDKInfoProvider>(context)) {
        m_Provider = std::move(provider);
        SetCrashlytics();
    }
}

void FirebaseCrashlytics::Log(const std::string& message) {
    if (!Application::IsEditor() && CheckInitialized()) {
        Crashlytics::Get()->Log(message);
    }
}

void FirebaseCrashlytics::LogException(const std::exception& e) {
    if (!Application::IsEditor() && CheckInitialized()) {
        Crashlytics::Get()->LogException(e);
    }
}

void FirebaseCrashlytics::SetCustomKey(const std::string& key, const std::optional<std::string>& value) {
    if (Application::IsEditor()) {
        return;
    }
    // Arguments are checked before the initialized flag, so a bad call throws even while Firebase
    // is still down.
    if (key.empty()) {
        throw Base::ArgumentException("Custom key can not be empty");
    }
    if (!value) {
        throw Base::ArgumentNullException("value");
    }
    if (CheckInitialized()) {
        Crashlytics::Get()->SetCustomKey(key, *value);
    }
}

void FirebaseCrashlytics::SetCrashlytics() {
    // This is the case when Firebase comes up before the first usable context.
    if (!m_Provider) {
        return;
    }
    Engine::Log::Info("Set crashlytics: " + m_Provider->UDID());
    const auto crashlytics = Crashlytics::Get();
    crashlytics->SetUserId(m_Provider->UDID());
    crashlytics->SetCustomKey("quality", Base::ToText(GameQuality::Quality()));
    crashlytics->SetCustomKey("player_id", std::to_string(m_Provider->PlayerID()));
    crashlytics->SetCustomKey("server_id", std::to_string(m_Provider->ServerID()));
}

void FirebaseCrashlytics::OnFirebaseInitialized() {
    m_Initialized = true;
    SetCrashlytics();
}

bool FirebaseCrashlytics::CheckInitialized() const {
    if (!m_Initialized) {
        D::Error("Firebase crashlytics has not been initialized yet");
    }
    return m_Initialized;
}

} // namespace KVN
