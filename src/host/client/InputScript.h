#pragma once

#include <string>

namespace Host {

/// Input events read from a file as they are written to it, for driving the client from a script or another program.
/// Each line is one command; X and Y are screen pixels from the top left, as in a screenshot:
///   tap X Y          press and release there
///   down X Y, move X Y, up X Y
///   wait SECONDS     hold back the lines that follow for that long, in real time
///   frames N         hold them back for N frames: time for a box that a tap opened to be laid out, however slow
///   type TEXT        what follows the word, as a keyboard types it into the field that has the focus
/// Blank lines and lines that start with '#' are skipped, and so is a line longer than 64 KiB. The file may be a pipe
/// or a FIFO; it is never waited for, and it is read no faster than its lines are run.
class InputScript {
public:
    /// Throws IOException when the file cannot be opened.
    explicit InputScript(const std::string& path);
    InputScript(const InputScript&) = delete;
    InputScript& operator=(const InputScript&) = delete;
    ~InputScript();

    /// Hands the engine the commands that are due. A line that is not a command is logged and skipped.
    void Pump();

private:
    /// Answers whether the line fed a touch.
    bool Run(const std::string& line);

    int m_File = -1;
    std::string m_Unread;
    /// The rest of a line too long to keep is dropped as it arrives.
    bool m_SkippingLine = false;
    int m_LineNumber = 0;
    /// On the engine's real-time clock.
    double m_HeldUntil = 0;
    int m_HeldFrames = 0;
};

} // namespace Host
