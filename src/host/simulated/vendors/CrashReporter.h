/*
 * Declares an in-memory crash reporter whose reports pair an exception with the session it
 * happened in.
 */
#pragma once

#include "platform/engine/Log.h"
#include "platform/vendors/CrashReporter.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Simulated {

/// Keeps its reports in memory instead of sending them.
class CrashReporter final : public Vendors::CrashReporter, public std::enable_shared_from_this<CrashReporter> {
public:
    static constexpr size_t MaxReports = 100;

    struct Session {
        bool DebugMode = false;
        std::string AppId;
        std::string UserId;
        int Scene = 0;
    };

    struct Report {
        // Held by value, so a later SetUserId or SetScene leaves reports already taken unchanged.
        Session Context;
        std::string Message;
        std::string StackTrace;
    };

    /// The one that Simulated::Install puts in place.
    [[nodiscard]] static const std::shared_ptr<CrashReporter>& Instance();

    // Returns a copy, which the caller can read without the lock while OnLog goes on adding.
    [[nodiscard]] std::vector<Report> Reports() const;

    void SetDebugMode(bool enabled) override;
    void Init(std::string_view appId) override;
    void EnableExceptionHandler() override;
    void SetUserId(std::string_view userId) override;
    void SetScene(int sceneId) override;

private:
    void OnLog(const std::string& message, const std::string& stackTrace, Engine::LogType type);

    // Guards m_Session and m_Reports together, so a report never gets a half-written session.
    mutable std::mutex m_Mutex;
    Session m_Session;
    std::vector<Report> m_Reports;
};

} // namespace Simulated
