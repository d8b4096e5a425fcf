#include "sdk/core/log/LogUtil.h"

#include "base/text/Strings.h"
#include "platform/engine/Log.h"
#include "platform/java/Proxy.h"
#include "sdk/core/log/LogCache.h"
#include "sdk/core/log/Secrets.h"

#include <array>

namespace NYX {
namespace {

using Base::TimeSpan;

constexpr const char* DebugClass = "com.nyx.sdk.debug.Debug";
constexpr size_t MaxStackFrames = 10;
constexpr std::array<std::string_view, 6> LevelNames{"All", "Information", "Warning", "Error", "Exception", "None"};

/// "yyyy-MM-dd HH:mm:ss.fff". Each thread formats the calendar once a second rather than once a line.
void AppendTime(std::string& line) {
    thread_local int64_t s_Second = -1;
    thread_local std::array<char, 20> s_Text;
    const Base::DateTime now = Base::DateTime::UtcNow();
    if (const int64_t second = now.Ticks() / TimeSpan::TicksPerSecond; second != s_Second) {
        s_Second = second;
        now.ToString("yyyy-MM-dd HH:mm:ss.").copy(s_Text.data(), s_Text.size());
    }
    line.append(s_Text.data(), s_Text.size());
    const int milliseconds = now.Millisecond();
    for (const int place : {100, 10, 1}) {
        line += static_cast<char>('0' + milliseconds / place % 10);
    }
}

void AppendStack(std::string& line) {
    const std::vector<std::string> frames = Base::SplitLines(Base::CurrentStackTrace());
    for (size_t i = 0; i < frames.size() && i < MaxStackFrames; ++i) {
        line += " -";
        line += Base::TrimStart(frames[i]);
    }
}

void Write(Loglevels level, std::string_view consoleTag, std::string_view message) {
    const std::string masked = MaskSecrets(message);
    if (LogUtil::GetInternalLogEnable()) {
        if (level == Loglevels::Information) {
            Engine::Log::Info(Base::Format("{0}{1}: {2}", LogUtil::Tag, consoleTag, masked));
        } else {
            Engine::Log::Warning(masked);
        }
    }
    if (LogUtil::GetCollectLogEnable()) {
        LogCache::Instance().WriteLog(LogUtil::GetLogString(level, LogUtil::Tag, masked));
    }
}

void AnnounceSwitch(std::string_view name, bool enable) {
    Engine::Log::Info(Base::Format("{0} {1} sdknyx {2}", LogUtil::Tag, enable ? "enable" : "disable", name));
    LogUtil::NativeLogSetEnable(LogUtil::GetLogEnable());
}

void CallDebugLibrary(std::string_view method, const Base::Value& argument) {
    try {
        Java::Class(DebugClass).CallStatic(method, argument);
    } catch (const std::exception&) {
        // Logging goes on without the library.
    }
}

} // namespace

void LogUtil::Log(std::string_view message, std::string_view tag) const {
    Write(Loglevels::Information, tag, message);
}

void LogUtil::Log(std::string_view format, const Base::ValueList& args) const {
    if (!Base::IsBlank(format) && !args.empty()) {
        Engine::Log::Info(MaskSecrets(Base::FormatList(format, args)));
    }
}

void LogUtil::LogSocket(std::string_view message) const {
    if (GetInternalLogEnable()) {
        Engine::Log::Info(Base::Format("{0}{1}: {2}", Tag, SocketTag, MaskSecrets(message)));
    }
}

void LogUtil::LogWarning(std::string_view message) const {
    Write(Loglevels::Warning, {}, message);
}

void LogUtil::LogError(std::string_view message) const {
    Write(Loglevels::Error, {}, message);
}

void LogUtil::SetInternalLogEnable(bool enable) {
    s_EnableInternalLog = enable;
    AnnounceSwitch("log", enable);
}

void LogUtil::SetCollectLogEnable(bool enable) {
    s_EnableCollectLog = enable;
    AnnounceSwitch("collect log", enable);
}

std::string LogUtil::GetLogString(Loglevels loglevels, std::string_view tag, std::string_view content) {
    constexpr size_t FrameSize = 48;
    std::string line;
    line.reserve(FrameSize + tag.size() + content.size());
    line += "[UTC ";
    AppendTime(line);
    line.append("] [").append(LevelNames.at(static_cast<size_t>(loglevels))).append("] ");
    line.append(tag).append(" ").append(content).append("\n");
    if (loglevels == Loglevels::Error) {
        AppendStack(line);
    }
    return line;
}

void LogUtil::NativeLogSetEnable(bool enable) {
    CallDebugLibrary("setEnable", enable);
}

void LogUtil::AddNativeLog() {
    const Java::Object listener =
        Java::Listener("com.nyx.sdk.debug.IDebugListener", "onLog", [](const std::string& log) { NYX_LOG(log); });
    CallDebugLibrary("setDebugListener", Java::ToValue(listener));
}

} // namespace NYX
