/*
 * Finds a held object's address as the wanted type: first by exact type, then through registered
 * bases, then by the caller's fallback.
 */
#include "base/AnyObject.h"

#include "base/reflect/Type.h"

namespace Base {

void* AnyObject::Cast(const std::type_info& wanted, void* (*unregisteredCast)(const Holder&)) const {
    void* address = Address();
    // A destroyed object stops here, so the casts below never touch it.
    if (address == nullptr || Type() == wanted) {
        return address;
    }
    if (const Reflect::Type* type = Reflect::Find(Type())) {
        if (void* base = type->Upcast(address, wanted)) {
            return base;
        }
    }
    return unregisteredCast(*m_Holder);
}

} // namespace Base
