/*
 * Runs the SDK's periodic pump and keeps the current login in one Session record. RegisterUpdate
 * creates the host object and starts Pump, which in each round drains the main-thread queue and
 * then publishes the session snapshot. The refresh token and the last platform are read from
 * storage when first needed and cached in m_Session, so their setters write to both places. The
 * three ways to forget differ in reach: the character alone, the session in memory, or memory and
 * storage together.
 */
#include "sdk/core/SDKContext.h"

#include "base/ErrorText.h"
#include "platform/engine/Log.h"
#include "platform/engine/Preferences.h"
#include "platform/engine/SceneObject.h"
#include "platform/storage/ProtectedStorage.h"
#include "sdk/core/GlobalUtil.h"
#include "sdk/core/SDKSettings.h"
#include "sdk/core/SessionSnapshot.h"
#include "sdk/core/collector/UploadLogUtil.h"
#include "sdk/core/log/LogUtil.h"
#include "sdk/core/names/NyxSwitch.h"
#include "sdk/core/runtime/NYXCoroutineMgr.h"
#include "sdk/core/runtime/NyxThreadMgr.h"
#include "sdk/core/session/SessionTicket.h"

namespace NYX {
namespace {

using Engine::Preferences;
using Engine::ProtectedStorage;

Base::Routine Pump() {
    for (;;) {
        co_yield Base::WaitForSeconds{SDKContext::UpdateFrequency};
        // Caught inside the loop, because an exception that left the routine would end it and the
        // queue would no longer be drained. A throw from the drain costs that round its Publish;
        // the next round runs as usual.
        try {
            NyxThreadMgr::DrainMainThreadQueue();
            SessionSnapshot::Publish();
        } catch (...) {
            NYX_LOG("SDKManager FixedUpdate cause exception, e = " + Base::TextOf(std::current_exception()).Message);
        }
    }
}

} // namespace

std::string SDKContext::GetSDKVersion() const {
    // Without a module the && stops before the switch is read, and Version is the answer.
    return ISDKManager && NyxSwitch::GetSwitch(NyxSwitch::Key_HotUpdate) ? ISDKManager->HotUpdateVersion() : Version;
}

void SDKContext::RegisterUpdate() {
    if (HasRegisterUpdate) {
        NYX_LOG("already has register update");
        return;
    }
    // Set before the work and cleared again in the catch, so a failed start can be tried again
    // while a repeated call after a good one returns early.
    HasRegisterUpdate = true;
    NYX_LOG("Start register new Update.");
    try {
        SDKSettings::Current(); // The SDK's other threads cannot read the record themselves.
        const auto host = Engine::SceneObject::Create("NYXCoroutineMgr");
        host->AddComponent<NYXCoroutineMgr>();
        host->KeepAcrossScenes();
        NYXCoroutineMgr::StartCoroutine(Pump());
    } catch (const std::exception& error) {
        HasRegisterUpdate = false;
        const std::string message = std::string("SDKManager registerUpdate cause exception inner, e = ") + error.what();
        NYX_LOG(message);
        UploadLogUtil::Instance().UploadKeyLogs(UploadLogUtil::V3SdkManagerInit, message);
    }
}

void SDKContext::UnregisterUpdate() {
    NYXCoroutineMgr::StopAllCoroutines();
    for (const Engine::Ref<NYXCoroutineMgr>& host : Engine::AllObjectsOfType<NYXCoroutineMgr>()) {
        Engine::DestroyImmediate(host->GetSceneObject().Get());
    }
    HasRegisterUpdate = false;
}

std::string SDKContext::RefreshToken() {
    // Looks in memory, then in protected storage, then in the plain preferences. A token found in
    // the last goes through SetRefreshToken, which moves it to protected storage. With no token
    // anywhere the result is empty, and the next call looks again.
    if (!m_Session.RefreshToken.empty()) {
        return m_Session.RefreshToken;
    }
    if (std::optional<std::string> stored = ProtectedStorage::GetString(NYX_REFRESH_TOKEN_KEY)) {
        m_Session.RefreshToken = std::move(*stored);
    } else if (Preferences::HasKey(NYX_REFRESH_TOKEN_KEY)) {
        // Earlier versions kept the token in the clear.
        SetRefreshToken(Preferences::GetString(NYX_REFRESH_TOKEN_KEY));
    }
    return m_Session.RefreshToken;
}

void SDKContext::SetRefreshToken(std::string token) {
    m_Session.RefreshToken = std::move(token);
    // A full disk must not cost the player this run's login.
    Engine::LogExceptions([&] {
        // The plain copy is deleted only after this call returns; if it throws, the lambda ends
        // here and that copy stays readable.
        ProtectedStorage::SetString(NYX_REFRESH_TOKEN_KEY, m_Session.RefreshToken);
        Preferences::DeleteKey(NYX_REFRESH_TOKEN_KEY);
        ProtectedStorage::Save();
    });
}

std::string SDKContext::LastLoginPalform() {
    // Empty stands for not yet read, so a missing platform is looked up again on each call.
    if (m_Session.LastLoginPlatform.empty()) {
        m_Session.LastLoginPlatform = Preferences::GetString(NYX_LAST_PLATFORM_KEY);
    }
    return m_Session.LastLoginPlatform;
}

void SDKContext::SetLastLoginPalform(std::string platform) {
    m_Session.LastLoginPlatform = std::move(platform);
    Preferences::SetString(NYX_LAST_PLATFORM_KEY, m_Session.LastLoginPlatform);
    Engine::LogExceptions(Preferences::Save);
}

void SDKContext::ForgetCharacter() {
    m_Session.GateWay = {};
    m_Session.Character = {};
    GlobalUtil::SetCharacterJwtToken({});
    // Published at once, so that the snapshot does not show the old character until the pump's
    // next round.
    SessionSnapshot::Publish();
}

void SDKContext::ForgetSession() {
    SessionTicket::EndSessions();
    // Storage is untouched, so the next RefreshToken call reads the stored token back.
    m_Session = {};
}

void SDKContext::Logout() {
    // Every answer still on its way for the session that ends here is dropped when it comes.
    SessionTicket::EndSessions();
    m_Session = {};
    GlobalUtil::SetCharacterJwtToken({});
    SessionSnapshot::Publish();
    // Both stores are cleared, since RefreshToken would otherwise find the token again in
    // whichever still had it.
    ProtectedStorage::DeleteKey(NYX_REFRESH_TOKEN_KEY);
    Preferences::DeleteKey(NYX_REFRESH_TOKEN_KEY);
    Preferences::DeleteKey(NYX_LAST_PLATFORM_KEY);
    Engine::LogExceptions(ProtectedStorage::Save);
}

} // namespace NYX
