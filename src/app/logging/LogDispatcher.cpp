/*
 * Passes the engine's log messages to one shared file writer. Init starts the writer and
 * subscribes two handlers, which use the thread's id to divide the messages between them; both end
 * in LogFormat, which builds the record and queues it. DeInit undoes this in reverse and also runs
 * when the application quits.
 */
#include "app/logging/LogDispatcher.h"

#include "app/logging/LogFileWriter.h"
#include "base/Immortal.h"
#include "platform/engine/Application.h"
#include "platform/engine/Guarded.h"

#include <atomic>
#include <thread>

namespace KVN {
namespace {

std::atomic<std::thread::id> s_MainThread;

// Shared, so that a thread that is still logging during DeInit finds a closed writer rather than a destroyed one.
Engine::Guarded<std::shared_ptr<LogFileWriter>>& Writer() {
    static Base::Immortal<Engine::Guarded<std::shared_ptr<LogFileWriter>>> s_Writer;
    return *s_Writer;
}

// Before Init the stored id is the default one, which matches no running thread.
bool IsMainThread() {
    return std::this_thread::get_id() == s_MainThread.load();
}

} // namespace

void LogDispatcher::Init() {
    if (Writer().Read()) {
        return;
    }
    // The id and the writer are in place before the handlers are added, since a message may arrive
    // from another thread as soon as they are.
    s_MainThread = std::this_thread::get_id();
    const auto writer = std::make_shared<LogFileWriter>();
    writer->Start();
    Writer().Set(writer);
    Engine::Log::MessageReceived.Add(&OnLogMessageReceived);
    Engine::Log::MessageReceivedThreaded.Add(&OnLogMessageReceivedThreaded);
    Engine::Application::Quitting.AddOnce(&DeInit);
}

void LogDispatcher::DeInit() {
    if (const auto writer = Writer().Read()) {
        // The handlers go first, so that what is logged while the writer drains its queue is not
        // sent back to it. Release then waits for the writing thread, and clearing the pointer
        // makes a second call do nothing.
        Engine::Log::MessageReceived.Remove(&OnLogMessageReceived);
        Engine::Log::MessageReceivedThreaded.Remove(&OnLogMessageReceivedThreaded);
        writer->Release();
        Writer().Set(nullptr);
    }
}

std::string LogDispatcher::LogFilePath() {
    const auto writer = Writer().Read();
    return writer ? writer->FilePath() : std::string();
}

std::vector<std::string> LogDispatcher::GetLogFiles(float constraintDays, uint32_t constraintCount) {
    // The list comes from the log folder, not from the writer, whose presence only decides whether
    // to look.
    return Writer().Read() ? LogFileWriter::GetLogFiles(constraintDays, constraintCount) : std::vector<std::string>();
}

void LogDispatcher::OnLogMessageReceived(const std::string& message, const std::string& stackTrace,
                                         Engine::LogType type) {
    if (IsMainThread()) {
        LogFormat(message, stackTrace, type);
    }
}

void LogDispatcher::OnLogMessageReceivedThreaded(const std::string& message, const std::string& stackTrace,
                                                 Engine::LogType type) {
    if (!IsMainThread()) {
        LogFormat(message, stackTrace, type);
    }
}

void LogDispatcher::LogFormat(const std::string& message, const std::string& stackTrace, Engine::LogType type) {
    // The local pointer shares ownership, so the writer outlives this call even if DeInit clears
    // the shared one meanwhile.
    if (const auto writer = Writer().Read()) {
        // The time is taken here, on the logging thread, so it tells when the message was logged
        // and not when it reached the disk.
        writer->Write(Base::Format("[{0}][{1:yyyy-MM-dd HH:mm:ss:fff}]{2}\n{3}", Engine::ToString(type),
                                   Base::DateTime::Now(), message, stackTrace));
    }
}

} // namespace KVN
