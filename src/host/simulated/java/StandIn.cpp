/*
 * Runs the simulated classes: calls on a class or on one of its objects meet in StandIn::Dispatch,
 * which logs them, has the game's listeners watched, picks a body and runs it. Objects point
 * weakly to their class and hold their own fields and state; a class's static side is an Instance
 * too, so both kinds of body run alike. Define registers classes in one table, KeepInstalled takes
 * a snapshot of it, and RestoreInstalled returns to that snapshot, so the snapshot has to be taken
 * first.
 */
#include "host/simulated/java/StandIn.h"

#include "base/Immortal.h"
#include "host/simulated/DeviceState.h"
#include "host/simulated/java/Listeners.h"
#include "host/simulated/java/Script.h"

namespace Simulated {

Instance::Instance(std::string className, std::weak_ptr<StandIn> standIn, Base::ValueMap fields)
    : Peer(std::move(className)), m_StandIn(std::move(standIn)), m_Fields(std::move(fields)) {}

// The locked pointer keeps the class alive for the whole call. Once the class is destroyed, its
// remaining objects answer as a plain Peer does.
Base::Value Instance::Invoke(std::string_view method, Java::Arguments arguments) {
    const std::shared_ptr<StandIn> standIn = m_StandIn.lock();
    return standIn ? standIn->Dispatch(standIn->m_Methods, *this, method, arguments) : Peer::Invoke(method, arguments);
}

Base::Value Instance::GetField(std::string_view field) {
    const std::lock_guard lock(m_Mutex);
    const Base::Value* value = m_Fields.Find(field);
    return value != nullptr ? *value : Peer::GetField(field);
}

void Instance::SetField(std::string_view field, const Base::Value& value) {
    const std::lock_guard lock(m_Mutex);
    if (Base::Value* slot = m_Fields.Find(field)) {
        *slot = value;
    } else {
        Peer::SetField(field, value);
    }
}

// The static holder gets an empty class pointer, since static calls come through StandIn::Invoke,
// which passes the holder as `self` and never asks it for its class.
StandIn::StandIn(const std::string& name)
    : ClassPeer(name), m_StaticState(std::make_shared<Instance>(name, std::weak_ptr<StandIn>(), Base::ValueMap())) {}

StandIn& StandIn::Add(Table& table, std::string_view name, Body body) {
    const std::lock_guard lock(m_Mutex);
    table[std::string(name)].push_back(std::move(body));
    return *this;
}

StandIn& StandIn::Constructor(Body body) {
    return Add(m_Methods, ConstructorName, std::move(body));
}

StandIn& StandIn::Method(std::string_view name, Body body) {
    return Add(m_Methods, name, std::move(body));
}

StandIn& StandIn::Static(std::string_view name, Body body) {
    return Add(m_Statics, name, std::move(body));
}

StandIn& StandIn::Answer(std::string_view name, Base::Value result) {
    return Method(name, [result = std::move(result)](Java::Arguments) { return result; });
}

StandIn& StandIn::Field(std::string name, Base::Value initial) {
    const std::lock_guard lock(m_Mutex);
    m_Fields.Set(std::move(name), std::move(initial));
    return *this;
}

StandIn& StandIn::StaticField(std::string name, Base::Value value) {
    const std::lock_guard lock(m_StaticState->m_Mutex);
    m_StaticState->m_Fields.Set(std::move(name), std::move(value));
    return *this;
}

StandIn& StandIn::Singleton(std::string_view name) {
    struct Only {
        Java::Object Object;
    };
    return Static(name, [this](Only& only, Java::Arguments) {
        // The object sits in the class's static state under the type Only, so it is made at the
        // first call, and a second Singleton name on the same class answers the same object.
        if (!only.Object) {
            only.Object = Make();
        }
        return only.Object;
    });
}

std::shared_ptr<Instance> StandIn::Make() {
    const std::lock_guard lock(m_Mutex);
    return std::make_shared<Instance>(ClassName(), weak_from_this(), m_Fields);
}

void StandIn::Override(std::string_view name, Body body) {
    Add(m_Overrides, name, std::move(body));
}

void StandIn::RemoveOverrides(std::string_view name) {
    const std::lock_guard lock(m_Mutex);
    m_Overrides.erase(std::string(name));
}

void StandIn::Keep() {
    // Both locks are taken together, without risk of deadlock against a Singleton body, which
    // holds the static state's lock while Make takes the class's.
    const std::scoped_lock lock(m_Mutex, m_StaticState->m_Mutex);
    m_Kept =
        Kept{.Methods = m_Methods, .Statics = m_Statics, .Fields = m_Fields, .StaticFields = m_StaticState->m_Fields};
}

void StandIn::Restore() {
    // What is replaced is destroyed outside the lock, since a body's captures may use the bridge as they go.
    Kept replaced;
    {
        const std::scoped_lock lock(m_Mutex, m_StaticState->m_Mutex);
        if (m_Kept) {
            // A copy, so that the same snapshot serves the next Restore too. Keep never fills
            // Overrides, so the last swap leaves the class without any, whether it was kept or
            // not.
            replaced = *m_Kept;
            m_Methods.swap(replaced.Methods);
            m_Statics.swap(replaced.Statics);
            std::swap(m_Fields, replaced.Fields);
            std::swap(m_StaticState->m_Fields, replaced.StaticFields);
        }
        m_Overrides.swap(replaced.Overrides);
    }
}

std::shared_ptr<Java::Peer> StandIn::Construct(Java::Arguments arguments) {
    std::shared_ptr<Instance> instance = Make();
    Dispatch(m_Methods, *instance, ConstructorName, arguments);
    return instance;
}

Base::Value StandIn::Invoke(std::string_view method, Java::Arguments arguments) {
    return Dispatch(m_Statics, *m_StaticState, method, arguments);
}

Base::Value StandIn::GetField(std::string_view field) {
    return m_StaticState->GetField(field);
}

void StandIn::SetField(std::string_view field, const Base::Value& value) {
    m_StaticState->SetField(field, value);
}

// Tries the overrides before the table, and in each the newest body first. With a declared body of
// one argument and an override of two, a call with one argument still gets the declared body.
// Returns a copy, so the body runs without the class's lock and may itself declare or script
// methods.
std::optional<Body> StandIn::Resolve(const Table& table, std::string_view name, size_t count) {
    const std::lock_guard lock(m_Mutex);
    for (const Table* candidates : {&std::as_const(m_Overrides), &table}) {
        const auto named = candidates->find(name);
        if (named == candidates->end()) {
            continue;
        }
        for (auto body = named->second.rbegin(); body != named->second.rend(); ++body) {
            if (body->Accepts(count)) {
                return *body;
            }
        }
    }
    return std::nullopt;
}

Base::Value StandIn::Dispatch(const Table& table, Instance& self, std::string_view name, Java::Arguments arguments) {
    // Logged before the listeners are wrapped, so the log holds the arguments as they came, and
    // before a body is looked up, so a call that no body fits is logged too.
    Detail::RecordCall(ClassName(), name, arguments);
    const Base::ValueList watched = Detail::Watched(ClassName(), name, arguments);
    if (!watched.empty()) {
        arguments = watched;
    }
    const std::optional<Body> body = Resolve(table, name, arguments.size());
    if (!body) {
        return Peer::Invoke(name, arguments);
    }
    try {
        return (*body)(self, arguments);
    } catch (const Java::JavaException&) {
        // Java failures pass unchanged; any other standard exception reaches the caller as a Java
        // RuntimeException with the same text.
        throw;
    } catch (const std::exception& error) {
        throw Java::JavaException("java.lang.RuntimeException", error.what());
    }
}

namespace {

/// Every class that Define made, and those of them that KeepInstalled kept.
struct Classes {
    std::mutex Mutex;
    std::map<std::string, std::shared_ptr<StandIn>, std::less<>> Made;
    std::map<std::string, std::shared_ptr<StandIn>, std::less<>> Kept;
    std::shared_ptr<Java::Peer> Activity;
};

Classes& TheClasses() {
    static Base::Immortal<Classes> s_Classes;
    return *s_Classes;
}

} // namespace

StandIn& Define(std::string_view className) {
    Classes& classes = TheClasses();
    const std::lock_guard lock(classes.Mutex);
    auto standIn = std::dynamic_pointer_cast<StandIn>(Java::Registry::Find(className));
    if (!standIn) {
        standIn = std::make_shared<StandIn>(std::string(className));
        Java::Registry::Add(standIn);
        classes.Made.insert_or_assign(std::string(className), standIn);
    }
    return *standIn;
}

void KeepInstalled() {
    Classes& classes = TheClasses();
    const std::lock_guard lock(classes.Mutex);
    classes.Kept.clear();
    for (const auto& [name, standIn] : classes.Made) {
        // A class removed or replaced in the registry since it was made is left out, and so drops
        // out of Made below as well.
        if (Java::Registry::Find(name) == standIn) {
            standIn->Keep();
            classes.Kept.emplace(name, standIn);
        }
    }
    classes.Made = classes.Kept;
    classes.Activity = Java::Registry::Activity();
}

Base::Renewals& Detail::DeviceStates() {
    static Base::Immortal<Base::Renewals> s_States;
    return *s_States;
}

namespace {

void RestoreClasses() {
    Classes& classes = TheClasses();
    // Declared before the lock, so destroyed after its release: captures of a dropped class's
    // bodies may call Define as they go, which takes this lock.
    std::map<std::string, std::shared_ptr<StandIn>, std::less<>> dropped;
    const std::lock_guard lock(classes.Mutex);
    for (const auto& [name, standIn] : classes.Made) {
        if (!classes.Kept.contains(name) && Java::Registry::Find(name) == standIn) {
            Java::Registry::Remove(name);
        }
    }
    for (const auto& [name, standIn] : classes.Kept) {
        standIn->Restore();
        Java::Registry::Add(standIn);
    }
    dropped.swap(classes.Made);
    classes.Made = classes.Kept;
    Java::Registry::SetActivity(classes.Activity);
    StopRecordingCalls();
    WatchListeners(false);
}

} // namespace

void RestoreInstalled() {
    // Gives up the class lock before it returns, so the states renewed next find the kept classes
    // in place and may call Define.
    RestoreClasses();
    Detail::DeviceStates().RenewAll();
}

} // namespace Simulated
