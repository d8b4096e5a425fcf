// Declares the Java classes of the simulated device.
//
//     Define("java.util.ArrayList")
//         .Constructor()
//         .Method("add", [](Base::ValueList& items, Base::Value item) { items.push_back(item); return true; })
//         .Static("of", [](Java::Arguments items) { ... });
//
// Parameters and results convert as on the bridge; `Java::Arguments` takes any list. A first parameter `T&` is the
// object's state of that type (the class's, in a static method), made on first use and locked during the call, so hand
// listeners their answers through DeviceThreads. A first parameter `Instance&` is the object itself.
#pragma once

#include "platform/java/Proxy.h"

#include <map>
#include <mutex>
#include <typeindex>

namespace Simulated {

class StandIn;

/// An object of a simulated class, or the holder of a class's static state.
class Instance final : public Java::Peer, public std::enable_shared_from_this<Instance> {
public:
    Instance(std::string className, std::weak_ptr<StandIn> standIn, Base::ValueMap fields);

    [[nodiscard]] Java::Object Self() { return shared_from_this(); }

    /// Runs `use` on the object's state of type T, under the object's lock.
    template <class T, class F>
    auto With(F use) {
        const std::lock_guard lock(m_Mutex);
        std::shared_ptr<void>& state = m_States[typeid(T)];
        if (!state) {
            state = std::make_shared<T>();
        }
        return use(*static_cast<T*>(state.get()));
    }

    Base::Value Invoke(std::string_view method, Java::Arguments arguments) override;
    Base::Value GetField(std::string_view field) override;
    void SetField(std::string_view field, const Base::Value& value) override;

private:
    friend class StandIn;

    std::weak_ptr<StandIn> m_StandIn;
    std::recursive_mutex m_Mutex;
    std::map<std::type_index, std::shared_ptr<void>> m_States;
    Base::ValueMap m_Fields;
};

/// The body of a method, made from any function as described above.
class Body {
public:
    template <class F>
        requires(!std::same_as<F, Body>)
    Body(F function) {
        Bind(std::function(std::move(function)));
    }

    [[nodiscard]] bool Accepts(size_t count) const noexcept { return m_Accepts(count); }
    Base::Value operator()(Instance& self, Java::Arguments arguments) const { return m_Call(self, arguments); }

private:
    template <class Result, class... Parameters>
    void Bind(std::function<Result(Parameters...)> function) {
        using Unpacker = Java::Detail::Unpack<Parameters...>;
        m_Accepts = &Unpacker::Accepts;
        m_Call = [function](Instance&, Java::Arguments arguments) { return Unpacker::Call(function, arguments); };
    }

    template <class Result, class State, class... Parameters>
        requires(!std::is_const_v<State>)
    void Bind(std::function<Result(State&, Parameters...)> function) {
        using Unpacker = Java::Detail::Unpack<Parameters...>;
        m_Accepts = &Unpacker::Accepts;
        m_Call = [function](Instance& self, Java::Arguments arguments) {
            if constexpr (std::same_as<State, Instance>) {
                return Unpacker::Call(function, arguments, self);
            } else {
                return self.With<State>([&](State& state) { return Unpacker::Call(function, arguments, state); });
            }
        };
    }

    bool (*m_Accepts)(size_t count) = nullptr;
    std::function<Base::Value(Instance&, Java::Arguments)> m_Call;
};

/// The method name under which constructors are scripted and logged.
inline constexpr std::string_view ConstructorName = "<init>";

/// A simulated class. Of the methods that fit a name and an argument count, the one declared last is called.
class StandIn final : public Java::ClassPeer, public std::enable_shared_from_this<StandIn> {
public:
    explicit StandIn(const std::string& name);

    StandIn& Constructor(Body body = [] {});
    StandIn& Method(std::string_view name, Body body);
    StandIn& Static(std::string_view name, Body body);
    /// An instance method that takes any arguments and answers `result`.
    StandIn& Answer(std::string_view name, Base::Value result = {});
    /// A field of every object made from now on.
    StandIn& Field(std::string name, Base::Value initial);
    StandIn& StaticField(std::string name, Base::Value value);
    /// A static method that answers one object of this class, the same each time.
    StandIn& Singleton(std::string_view name = "getInstance");

    /// An object made by the device itself: no constructor runs and nothing is logged.
    [[nodiscard]] std::shared_ptr<Instance> Make();

    /// Puts `body` in front of the declared methods of that name, static or not.
    void Override(std::string_view name, Body body);
    void RemoveOverrides(std::string_view name);

    /// Keeps the class as it is now, which Restore puts back.
    void Keep();
    /// Puts back the methods and fields last kept, without overrides.
    void Restore();

    std::shared_ptr<Java::Peer> Construct(Java::Arguments arguments) override;
    Base::Value Invoke(std::string_view method, Java::Arguments arguments) override;
    Base::Value GetField(std::string_view field) override;
    void SetField(std::string_view field, const Base::Value& value) override;

private:
    friend class Instance;
    using Table = std::map<std::string, std::vector<Body>, std::less<>>;

    StandIn& Add(Table& table, std::string_view name, Body body);
    std::optional<Body> Resolve(const Table& table, std::string_view name, size_t count);
    Base::Value Dispatch(const Table& table, Instance& self, std::string_view name, Java::Arguments arguments);

    std::mutex m_Mutex;
    Table m_Methods;
    Table m_Statics;
    Table m_Overrides;
    Base::ValueMap m_Fields;
    const std::shared_ptr<Instance> m_StaticState;

    struct Kept {
        Table Methods;
        Table Statics;
        Table Overrides;
        Base::ValueMap Fields;
        Base::ValueMap StaticFields;
    };
    std::optional<Kept> m_Kept;
};

/// The simulated class of that name, added to the device if it is new; several files may each declare a part of one.
StandIn& Define(std::string_view className);

/// Keeps the Java side as it is now: its classes, what each declares, and the activity. Install does this when done.
void KeepInstalled();
/// Puts back what KeepInstalled kept, for tests that run one after another in a process: each class kept is in place
/// again, unscripted, with the methods and fields it had then; a class made since is gone; the activity is the kept
/// one; the call log is off, and so is the watch of listeners; and each DeviceState is made afresh. No stand-in may be
/// at work meanwhile.
void RestoreInstalled();

} // namespace Simulated
