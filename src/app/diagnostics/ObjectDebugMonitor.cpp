/*
 * Gives the watched value's text, preferring the reflected "ToString" of an object and showing an
 * empty one as "null".
 */
#include "app/diagnostics/ObjectDebugMonitor.h"

#include "base/reflect/Type.h"
#include "base/text/Format.h"

namespace KVN {

std::string ObjectDebugMonitor::ToString() const {
    if (!m_Target.IsObject()) {
        return m_Target.IsNull() ? "null" : Base::ToText(m_Target);
    }
    const Base::AnyObject& object = m_Target.AsObject();
    if (!object) {
        return "null";
    }
    // A type unknown to reflection yields a null pointer, which the next line tests before it
    // looks for methods.
    const Reflect::Type* type = Reflect::Find(object.Type());
    const bool speaks = type && !type->FindMethods("ToString").empty();
    return Base::ToText(speaks ? Reflect::Invoke(object, "ToString") : m_Target);
}

} // namespace KVN
