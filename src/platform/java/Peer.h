#pragma once

#include "base/Exception.h"
#include "base/Value.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace Java {

/// Something thrown on the Java side. The message begins with the Java class of the error.
struct JavaException : Base::Exception {
    JavaException(std::string_view errorClass, std::string_view message);
};

using Arguments = std::span<const Base::Value>;

/// The far side of a reference: a Java object, or an object of ours that Java calls. Used from any thread.
/// A member that is not overridden throws as a missing Java member does.
class Peer {
public:
    explicit Peer(std::string className) : m_ClassName(std::move(className)) {}
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;
    virtual ~Peer();

    [[nodiscard]] const std::string& ClassName() const noexcept { return m_ClassName; }

    virtual Base::Value Invoke(std::string_view method, Arguments arguments);
    [[nodiscard]] virtual Base::Value GetField(std::string_view field);
    virtual void SetField(std::string_view field, const Base::Value& value);

private:
    std::string m_ClassName;
};

/// A Java class: the methods and fields of Peer are its static ones.
class ClassPeer : public Peer {
public:
    using Peer::Peer;
    [[nodiscard]] virtual std::shared_ptr<Peer> Construct(Arguments arguments) = 0;
};

/// Where the host supplies the Java side. Until it does, there is no class and no activity. Any thread.
class Registry {
public:
    /// Replaces a class of the same name; references made earlier keep the old one.
    static void Add(std::shared_ptr<ClassPeer> javaClass);
    static void Remove(std::string_view className);
    [[nodiscard]] static std::shared_ptr<ClassPeer> Find(std::string_view className);

    static void SetActivity(std::shared_ptr<Peer> activity);
    [[nodiscard]] static std::shared_ptr<Peer> Activity();
};

} // namespace Java
