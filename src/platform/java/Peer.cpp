#include "platform/java/Peer.h"

#include "base/Immortal.h"

#include <fmt/format.h>

#include <map>
#include <mutex>

namespace Java {
namespace {

struct State {
    std::mutex Mutex;
    std::map<std::string, std::shared_ptr<ClassPeer>> Classes;
    std::shared_ptr<Peer> Activity;
};

State& Get() {
    static Base::Immortal<State> s_State;
    return *s_State;
}

JavaException NoSuchField(const Peer& peer, std::string_view field) {
    return {"java.lang.NoSuchFieldError", fmt::format("{}.{}", peer.ClassName(), field)};
}

} // namespace

JavaException::JavaException(std::string_view errorClass, std::string_view message)
    : Exception(fmt::format("{}: {}", errorClass, message)) {}

Peer::~Peer() = default;

Base::Value Peer::Invoke(std::string_view method, Arguments arguments) {
    throw JavaException("java.lang.NoSuchMethodError",
                        fmt::format("{}.{} with {} argument(s)", m_ClassName, method, arguments.size()));
}

Base::Value Peer::GetField(std::string_view field) {
    throw NoSuchField(*this, field);
}

void Peer::SetField(std::string_view field, const Base::Value&) {
    throw NoSuchField(*this, field);
}

// What these replace is destroyed outside the lock, since its destructor may use the bridge.
void Registry::Add(std::shared_ptr<ClassPeer> javaClass) {
    const std::lock_guard lock(Get().Mutex);
    Get().Classes[javaClass->ClassName()].swap(javaClass);
}

void Registry::Remove(std::string_view className) {
    decltype(State::Classes)::node_type removed;
    const std::lock_guard lock(Get().Mutex);
    removed = Get().Classes.extract(std::string(className));
}

void Registry::SetActivity(std::shared_ptr<Peer> activity) {
    const std::lock_guard lock(Get().Mutex);
    Get().Activity.swap(activity);
}

std::shared_ptr<ClassPeer> Registry::Find(std::string_view className) {
    const std::lock_guard lock(Get().Mutex);
    const auto found = Get().Classes.find(std::string(className));
    return found != Get().Classes.end() ? found->second : nullptr;
}

std::shared_ptr<Peer> Registry::Activity() {
    const std::lock_guard lock(Get().Mutex);
    return Get().Activity;
}

} // namespace Java
