#include "host/client/InputScript.h"

#include "base/Exception.h"
#include "base/text/Parse.h"
#include "base/text/Strings.h"
#include "platform/engine/Log.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Time.h"
#include "platform/ui/input/Input.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

namespace Host {
namespace {

using namespace Engine;

constexpr int Finger = 0;

/// From the top left to the engine's bottom left.
std::optional<Vector2> PointOf(const std::vector<std::string>& words) {
    const auto x = words.size() == 3 ? Base::TryParse<float>(words[1]) : std::nullopt;
    const auto y = words.size() == 3 ? Base::TryParse<float>(words[2]) : std::nullopt;
    if (!x || !y) {
        return std::nullopt;
    }
    return Vector2(*x, Screen::Size().y - *y);
}

} // namespace

InputScript::InputScript(const std::string& path) : m_File(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {
    if (m_File < 0) {
        throw Base::IOException(fmt::format("Cannot read input from {}: {}.", path, std::strerror(errno)));
    }
}

InputScript::~InputScript() {
    close(m_File);
}

void InputScript::Pump() {
    std::array<char, 4096> buffer{};
    for (ssize_t count; (count = read(m_File, buffer.data(), buffer.size())) > 0;) {
        m_Unread.append(buffer.data(), static_cast<size_t>(count));
    }
    if (m_HeldFrames > 0) {
        --m_HeldFrames;
        return;
    }
    // A line is run once it is whole; what follows a wait stays unread until its time.
    for (size_t end; (end = m_Unread.find('\n')) != std::string::npos;) {
        if (Time::RealTimeAsDouble() < m_HeldUntil || m_HeldFrames > 0) {
            return;
        }
        Run(m_Unread.substr(0, end));
        m_Unread.erase(0, end + 1);
    }
}

void InputScript::Run(const std::string& line) {
    ++m_LineNumber;
    const auto words = Base::SplitAny(line, " \t\r", Base::SplitOptions::RemoveEmpty);
    if (words.empty() || words[0].starts_with('#')) {
        return;
    }
    const std::string& command = words[0];
    if (command == "wait") {
        const auto seconds = words.size() == 2 ? Base::TryParse<double>(words[1]) : std::nullopt;
        if (seconds && std::isfinite(*seconds) && *seconds >= 0) {
            m_HeldUntil = Time::RealTimeAsDouble() + *seconds;
            return;
        }
    } else if (command == "frames") {
        const auto frames = words.size() == 2 ? Base::TryParse<int>(words[1]) : std::nullopt;
        if (frames && *frames >= 0) {
            m_HeldFrames = *frames;
            return;
        }
    } else if (const auto point = PointOf(words)) {
        const std::pair<const char*, std::vector<TouchPhase>> touches[] = {
            {"tap", {TouchPhase::Began, TouchPhase::Ended}},
            {"down", {TouchPhase::Began}},
            {"move", {TouchPhase::Moved}},
            {"up", {TouchPhase::Ended}}};
        for (const auto& [name, phases] : touches) {
            if (command == name) {
                for (const TouchPhase phase : phases) {
                    Input::FeedTouch(Finger, phase, *point);
                }
                return;
            }
        }
    }
    Log::Error(fmt::format("Input line {} is no command: {}", m_LineNumber, line));
}

} // namespace Host
