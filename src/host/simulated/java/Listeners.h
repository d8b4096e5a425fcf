// The game's listeners that the simulated Java side holds, watched: each one that the game hands a stand-in (an
// argument of a method or constructor that is an object of the game's own) is held through a watcher, which logs every
// call the stand-in makes on it and can keep one back, as a Java side that outlives the game's run keeps a listener
// and calls it later:
//
//     Simulated::WatchListeners(true);
//     ... the game's day ...
//     for (const Simulated::ListenerCall& call : Simulated::ListenerCalls()) { ... call.Name ... }
//     Simulated::KeepBack("PayTask.payV2/onFinish");   // the next such call waits
//     ... the game quits ...
//     Simulated::MakeKeptCalls();                      // and is made now, from the thread the stand-in used
//
// For tests only: nothing is watched until a test asks.
#pragma once

#include "platform/java/Peer.h"

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Simulated {

/// A call that a stand-in made on a listener of the game's.
struct ListenerCall {
    /// The stand-in's class (its last name) and method that the listener was handed to, and the listener's method
    /// that was called: "CLASS.METHOD/LISTENERMETHOD", "new" for a constructor.
    std::string Name;
    Base::ValueList Arguments;
    /// Whether the stand-in called it on the device's UI thread.
    bool OnUi = false;
};

/// Starts watching the listeners handed from now on, with an empty log, or stops, forgetting the log and anything kept
/// back. A listener handed while watching stays watched.
void WatchListeners(bool watch);
/// The calls made on watched listeners since the log began, oldest first.
[[nodiscard]] std::vector<ListenerCall> ListenerCalls();
/// The next call of that name is kept back instead of made (the stand-in hears null), once.
void KeepBack(std::string name);
/// How many calls of that name are kept back now.
[[nodiscard]] size_t KeptBack(std::string_view name);
/// Makes every call kept back, oldest first, each posted to the kind of thread that its stand-in used, and returns once
/// they are posted.
void MakeKeptCalls();
/// The same, and waits until each has been made: true then, or false once `wait` has passed with none more made, as a
/// call that never comes leaves it.
[[nodiscard]] bool MakeKeptCalls(std::chrono::milliseconds wait);
/// Keeps back no further call; what is kept already stays kept.
void KeepNoMore();

namespace Detail {
/// The arguments as the stand-in's method `className.method` is to see them: each object of the game's in a watcher.
/// Empty while nothing is watched, when the arguments stand as they came.
[[nodiscard]] Base::ValueList Watched(std::string_view className, std::string_view method, Java::Arguments arguments);
} // namespace Detail

} // namespace Simulated
