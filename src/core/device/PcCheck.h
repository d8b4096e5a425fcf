#pragma once

namespace KVN::Android {

/// Whether the Android build runs on a PC, as the package manager's system features tell. Each answer is asked once
/// and kept for the process; off Android and in the editor both are false and nothing is kept. What the Java side
/// throws reaches the caller. Any thread.
[[nodiscard]] bool RunsOnPlayGamesPc();
/// Play Games on PC or ChromeOS.
[[nodiscard]] bool RunsOnPc();
/// Forgets the kept answers, so that the next call asks again; for code (and tests) that starts over with another
/// device while the process goes on.
void ForgetPcAnswers();

} // namespace KVN::Android
