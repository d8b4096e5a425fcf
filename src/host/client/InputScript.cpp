#include "host/client/InputScript.h"

#include "base/Exception.h"
#include "base/ScopeExit.h"
#include "base/text/Parse.h"
#include "base/text/Strings.h"
#include "platform/engine/Log.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Time.h"
#include "platform/ui/input/Input.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Host {
namespace {

using namespace Engine;

constexpr int Finger = 0;
/// The most that waits unread, and so the longest line. Reading stops while it is full, so that a file that grows
/// without end, or never ends, as a device may, costs bounded memory and time in each frame.
constexpr size_t MaxUnread = 64 * 1024;

/// From the top left to the engine's bottom left.
std::optional<Vector2> PointOf(const std::vector<std::string>& words) {
    const auto x = words.size() == 3 ? Base::TryParse<float>(words[1]) : std::nullopt;
    const auto y = words.size() == 3 ? Base::TryParse<float>(words[2]) : std::nullopt;
    if (!x || !y || !std::isfinite(*x) || !std::isfinite(*y)) {
        return std::nullopt;
    }
    return Vector2(*x, Screen::Size().y - *y);
}

struct TouchCommand {
    std::string_view Name;
    std::vector<TouchPhase> Phases;
};

const std::array<TouchCommand, 4>& TouchCommands() {
    static const std::array<TouchCommand, 4> s_Commands = {{{"tap", {TouchPhase::Began, TouchPhase::Ended}},
                                                            {"down", {TouchPhase::Began}},
                                                            {"move", {TouchPhase::Moved}},
                                                            {"up", {TouchPhase::Ended}}}};
    return s_Commands;
}

std::vector<std::string> WordsOf(std::string_view line) {
    return Base::SplitAny(line, " \t\r", Base::SplitOptions::RemoveEmpty);
}

bool IsTouch(std::string_view line) {
    const auto words = WordsOf(line);
    return !words.empty() && std::ranges::find(TouchCommands(), words[0], &TouchCommand::Name) != TouchCommands().end();
}

} // namespace

InputScript::InputScript(const std::string& path) : m_File(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {
    if (m_File < 0) {
        throw Base::IOException(fmt::format("Cannot read input from {}: {}.", path, std::strerror(errno)));
    }
    struct stat file{};
    if (fstat(m_File, &file) == 0 && S_ISDIR(file.st_mode)) {
        close(m_File);
        throw Base::IOException(fmt::format("Cannot read input from {}: it is a folder.", path));
    }
}

InputScript::~InputScript() {
    close(m_File);
}

void InputScript::Pump() {
    std::array<char, 4096> buffer{};
    // Also no more than that in one frame, though a line too long is dropped as it comes.
    for (size_t room = MaxUnread - std::min(m_Unread.size(), MaxUnread), count = 0; room > 0; room -= count) {
        const ssize_t got = read(m_File, buffer.data(), std::min(buffer.size(), room));
        if (got <= 0) {
            break;
        }
        count = static_cast<size_t>(got);
        m_Unread.append(buffer.data(), count);
        if (m_SkippingLine) {
            const size_t end = m_Unread.find('\n');
            m_Unread.erase(0, end == std::string::npos ? std::string::npos : end + 1);
            m_SkippingLine = end == std::string::npos;
        }
    }
    if (m_HeldFrames > 0) {
        --m_HeldFrames;
        return;
    }
    // A line is run once it is whole; what follows a wait stays unread until its time. The engine takes one touch a
    // frame, so a second waits for the next frame, and the engine's queue stays short.
    size_t start = 0;
    const Base::ScopeExit consume([&] { m_Unread.erase(0, start); });
    bool touched = false;
    for (size_t end; (end = m_Unread.find('\n', start)) != std::string::npos; start = end + 1) {
        if (Time::RealTimeAsDouble() < m_HeldUntil || m_HeldFrames > 0) {
            return;
        }
        const std::string line = m_Unread.substr(start, end - start);
        if (touched && IsTouch(line)) {
            return;
        }
        touched = Run(line) || touched;
    }
    if (start == 0 && m_Unread.size() >= MaxUnread) {
        Log::Error(fmt::format("Input line {} is longer than {} bytes; it is skipped.", ++m_LineNumber, MaxUnread));
        start = m_Unread.size();
        m_SkippingLine = true;
    }
}

bool InputScript::Run(const std::string& line) {
    ++m_LineNumber;
    const auto words = WordsOf(line);
    if (words.empty() || words[0].starts_with('#')) {
        return false;
    }
    const std::string& command = words[0];
    if (command == "type" && words.size() > 1) {
        // The text keeps its own spaces: all that follows the word and the blanks after it.
        std::string_view text(line);
        text.remove_prefix(text.find_first_not_of(" \t", text.find("type") + 4));
        if (text.ends_with('\r')) {
            text.remove_suffix(1);
        }
        Input::FeedText(text);
        return false;
    }
    if (command == "wait") {
        const auto seconds = words.size() == 2 ? Base::TryParse<double>(words[1]) : std::nullopt;
        if (seconds && std::isfinite(*seconds) && *seconds >= 0) {
            m_HeldUntil = Time::RealTimeAsDouble() + *seconds;
            return false;
        }
    } else if (command == "frames") {
        const auto frames = words.size() == 2 ? Base::TryParse<int>(words[1]) : std::nullopt;
        if (frames && *frames >= 0) {
            m_HeldFrames = *frames;
            return false;
        }
    } else if (const auto point = PointOf(words)) {
        for (const auto& [name, phases] : TouchCommands()) {
            if (command == name) {
                for (const TouchPhase phase : phases) {
                    Input::FeedTouch(Finger, phase, *point);
                }
                return true;
            }
        }
    }
    Log::Error(fmt::format("Input line {} is no command: {}", m_LineNumber, line));
    return false;
}

} // namespace Host
