/*
 * Collects crash reports in memory: the setters fill one current session, and an exception that is
 * logged gets stored with a copy of that session as it stood then. Nothing is collected until
 * EnableExceptionHandler has subscribed OnLog. Session and reports share one mutex, since log
 * messages may arrive on other threads.
 */
#include "host/simulated/vendors/CrashReporter.h"

#include "base/Immortal.h"

namespace Simulated {

const std::shared_ptr<CrashReporter>& CrashReporter::Instance() {
    static Base::Immortal<std::shared_ptr<CrashReporter>> s_Instance(std::make_shared<CrashReporter>());
    return *s_Instance;
}

std::vector<CrashReporter::Report> CrashReporter::Reports() const {
    const std::lock_guard lock(m_Mutex);
    return m_Reports;
}

void CrashReporter::SetDebugMode(bool enabled) {
    const std::lock_guard lock(m_Mutex);
    m_Session.DebugMode = enabled;
}

void CrashReporter::Init(std::string_view appId) {
    const std::lock_guard lock(m_Mutex);
    m_Session.AppId = appId;
}

void CrashReporter::EnableExceptionHandler() {
    Engine::Log::MessageReceivedThreaded.AddOnce({this, &CrashReporter::OnLog});
}

void CrashReporter::SetUserId(std::string_view userId) {
    const std::lock_guard lock(m_Mutex);
    m_Session.UserId = userId;
}

void CrashReporter::SetScene(int sceneId) {
    const std::lock_guard lock(m_Mutex);
    m_Session.Scene = sceneId;
}

void CrashReporter::OnLog(const std::string& message, const std::string& stackTrace, Engine::LogType type) {
    const std::lock_guard lock(m_Mutex);
    // Once 100 reports are held, further ones are dropped, so the earliest are kept.
    if (type == Engine::LogType::Exception && m_Reports.size() < MaxReports) {
        m_Reports.push_back({m_Session, message, stackTrace});
    }
}

} // namespace Simulated
