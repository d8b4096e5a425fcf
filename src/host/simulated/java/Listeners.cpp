#include "host/simulated/java/Listeners.h"

#include "base/Immortal.h"
#include "host/simulated/DeviceThreads.h"
#include "host/simulated/java/StandIn.h"
#include "platform/java/Proxy.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <utility>

namespace Simulated {
namespace {

/// A call kept back, to be made later on the listener that the stand-in held.
struct KeptCall {
    std::string Name;
    std::shared_ptr<Java::Peer> Listener;
    std::string Method;
    Base::ValueList Arguments;
    bool OnUi = false;
};

struct Watch {
    std::mutex Mutex;
    bool On = false;
    std::vector<ListenerCall> Calls;
    /// The names whose next call is kept back.
    std::vector<std::string> ToKeep;
    std::vector<KeptCall> Kept;
    /// The watcher of each listener of the game's, while the stand-ins hold it, so that a listener handed twice is
    /// the same object both times, as a stand-in that compares or removes it expects.
    std::map<const Java::Peer*, std::weak_ptr<Java::Peer>> Watchers;
};

Watch& TheWatch() {
    static Base::Immortal<Watch> s_Watch;
    return *s_Watch;
}

std::string_view LastName(std::string_view className) {
    const size_t dot = className.find_last_of(".$");
    return dot == std::string_view::npos ? className : className.substr(dot + 1);
}

/// What the stand-ins hold in place of a listener of the game's: every call is logged, and made on the listener unless
/// it is to be kept back.
class Watcher final : public Java::Peer {
public:
    Watcher(std::shared_ptr<Java::Peer> listener, std::string handedTo)
        : Peer(listener->ClassName()), m_Listener(std::move(listener)), m_HandedTo(std::move(handedTo)) {}

    Base::Value Invoke(std::string_view method, Java::Arguments arguments) override {
        std::string name = m_HandedTo + "/" + std::string(method);
        const bool onUi = DeviceThreads::IsUiThread();
        {
            Watch& watch = TheWatch();
            const std::lock_guard lock(watch.Mutex);
            if (watch.On) {
                watch.Calls.push_back({name, {arguments.begin(), arguments.end()}, onUi});
                if (const auto keep = std::ranges::find(watch.ToKeep, name); keep != watch.ToKeep.end()) {
                    watch.ToKeep.erase(keep);
                    watch.Kept.push_back(
                        {std::move(name), m_Listener, std::string(method), {arguments.begin(), arguments.end()}, onUi});
                    return {};
                }
            }
        }
        return m_Listener->Invoke(method, arguments);
    }
    Base::Value GetField(std::string_view field) override { return m_Listener->GetField(field); }
    void SetField(std::string_view field, const Base::Value& value) override { m_Listener->SetField(field, value); }

private:
    const std::shared_ptr<Java::Peer> m_Listener;
    const std::string m_HandedTo;
};

} // namespace

void WatchListeners(bool watch) {
    Watch& state = TheWatch();
    std::vector<ListenerCall> calls;
    std::vector<KeptCall> kept;
    const std::lock_guard lock(state.Mutex);
    state.On = watch;
    state.Calls.swap(calls);
    state.Kept.swap(kept);
    state.ToKeep.clear();
    if (!watch) {
        state.Watchers.clear();
    }
}

std::vector<ListenerCall> ListenerCalls() {
    Watch& watch = TheWatch();
    const std::lock_guard lock(watch.Mutex);
    return watch.Calls;
}

void KeepBack(std::string name) {
    Watch& watch = TheWatch();
    const std::lock_guard lock(watch.Mutex);
    watch.ToKeep.push_back(std::move(name));
}

size_t KeptBack(std::string_view name) {
    Watch& watch = TheWatch();
    const std::lock_guard lock(watch.Mutex);
    return static_cast<size_t>(std::ranges::count(watch.Kept, name, &KeptCall::Name));
}

namespace {

/// How many of the calls that one MakeKeptCalls posted have yet to be made.
struct Left {
    std::mutex Mutex;
    std::condition_variable Made;
    size_t Count = 0;
};

/// Posts every call kept back, oldest first, each to the kind of thread that its stand-in used; what is returned counts
/// down as each is made.
std::shared_ptr<Left> PostKeptCalls() {
    Watch& watch = TheWatch();
    std::vector<KeptCall> kept;
    {
        const std::lock_guard lock(watch.Mutex);
        kept.swap(watch.Kept);
    }
    struct Counted {
        explicit Counted(Left& of) : Of(of) {}
        Counted(const Counted&) = delete;
        Counted& operator=(const Counted&) = delete;
        ~Counted() {
            const std::lock_guard lock(Of.Mutex);
            --Of.Count;
            Of.Made.notify_all();
        }
        Left& Of;
    };
    const auto left = std::make_shared<Left>();
    left->Count = kept.size();
    for (KeptCall& call : kept) {
        const bool onUi = call.OnUi;
        auto make = [call = std::move(call), left] {
            // Counted as made also when the call throws, as a method the listener lacks does.
            const Counted counted{*left};
            call.Listener->Invoke(call.Method, call.Arguments);
        };
        if (onUi) {
            DeviceThreads::PostToUi(std::move(make));
        } else {
            DeviceThreads::PostToWorker(std::move(make));
        }
    }
    return left;
}

} // namespace

void MakeKeptCalls() {
    (void)PostKeptCalls();
}

bool MakeKeptCalls(std::chrono::milliseconds wait) {
    const std::shared_ptr<Left> left = PostKeptCalls();
    // Bounded on progress, not as a whole: a loaded device makes many calls slowly, and only a wait in which none of
    // them was made means that one will never come.
    std::unique_lock lock(left->Mutex);
    for (size_t before = left->Count; left->Count > 0; before = left->Count) {
        if (!left->Made.wait_for(lock, wait, [&] { return left->Count < before; })) {
            return false;
        }
    }
    return true;
}

void KeepNoMore() {
    Watch& watch = TheWatch();
    const std::lock_guard lock(watch.Mutex);
    watch.ToKeep.clear();
}

Base::ValueList Detail::Watched(std::string_view className, std::string_view method, Java::Arguments arguments) {
    Watch& watch = TheWatch();
    const std::lock_guard lock(watch.Mutex);
    if (!watch.On) {
        return {};
    }
    std::erase_if(watch.Watchers, [](const auto& entry) { return entry.second.expired(); });
    Base::ValueList watched(arguments.begin(), arguments.end());
    for (Base::Value& argument : watched) {
        std::shared_ptr<Java::Proxy> listener =
            argument.IsObject() ? argument.AsObject().Share<Java::Proxy>() : nullptr;
        if (!listener) {
            continue;
        }
        std::shared_ptr<Java::Peer> watcher = watch.Watchers[listener.get()].lock();
        if (!watcher) {
            watcher = std::make_shared<Watcher>(
                listener, std::string(LastName(className)) + "." +
                              std::string(method == ConstructorName ? std::string_view("new") : method));
            watch.Watchers[listener.get()] = watcher;
        }
        argument = std::move(watcher);
    }
    return watched;
}

} // namespace Simulated
