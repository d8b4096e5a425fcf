#include "platform/java/Object.h"

namespace Java {
namespace {

constexpr std::string_view StringClass = "java.lang.String";

std::shared_ptr<ClassPeer> RequireClass(std::string_view name) {
    std::shared_ptr<ClassPeer> found = Registry::Find(name);
    if (!found) {
        throw JavaException("java.lang.ClassNotFoundException", name);
    }
    return found;
}

} // namespace

Peer& Object::Target() const {
    if (!m_Peer) {
        throw Base::NullReferenceException("The Java reference is null.");
    }
    return *m_Peer;
}

std::shared_ptr<ClassPeer> Object::Statics() const {
    auto self = std::dynamic_pointer_cast<ClassPeer>(m_Peer);
    return self ? self : RequireClass(ClassName());
}

Base::Value Object::Invoke(std::string_view method, Arguments arguments) const {
    // The call may come back into code that drops this very reference.
    const Object pinned = *this;
    return pinned.Target().Invoke(method, arguments);
}

Base::Value Object::InvokeStatic(std::string_view method, Arguments arguments) const {
    return Statics()->Invoke(method, arguments);
}

Class::Class(std::string_view name) : Object(RequireClass(name)) {}

Object Class::Construct(Arguments arguments) const {
    return Statics()->Construct(arguments);
}

Object CurrentActivity() {
    const Object activity = Registry::Activity();
    if (!activity) {
        throw JavaException("java.lang.IllegalStateException", "There is no current activity.");
    }
    return activity;
}

std::string Detail::ToText(const Base::Value& value) {
    if (value.IsNull()) {
        return {};
    }
    Peer* peer = value.ObjectAs<Peer>();
    if (peer != nullptr && peer->ClassName() == StringClass) {
        return peer->Invoke("toString", {}).AsText();
    }
    return value.AsText();
}

Object Detail::ToObject(const Base::Value& value) {
    if (value.IsNull()) {
        return {};
    }
    if (value.IsText()) {
        return New(StringClass, value);
    }
    const Object object = value.AsObject().Share<Peer>();
    if (!object) {
        throw Base::InvalidCastException("The value is not a Java object.");
    }
    return object;
}

Base::Value Detail::FromObject(const Object& object) {
    if (object && object.ClassName() == StringClass && !std::dynamic_pointer_cast<ClassPeer>(object.GetPeer())) {
        return object.Invoke("toString", {});
    }
    return object.GetPeer();
}

} // namespace Java
