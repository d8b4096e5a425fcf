#include "sdk/core/util/ReflectionUtils.h"

#include "base/reflect/Type.h"
#include "sdk/core/log/LogUtil.h"

namespace NYX {
namespace {

/// An override hides its base's method; two of one class are ambiguous.
const Reflect::Function* FindPublicMethod(const Reflect::Type& type, std::string_view name) {
    std::vector<const Reflect::Function*> methods = type.FindMethods(name);
    std::erase_if(methods, [](const Reflect::Function* method) { return !method->IsPublic; });
    if (methods.size() > 1 && methods[0]->Owner == methods[1]->Owner) {
        throw Base::MissingMemberException("Ambiguous match found.");
    }
    return methods.empty() ? nullptr : methods.front();
}

void* TargetOf(const Reflect::Function& method, const Base::AnyObject& proxy) {
    if (method.IsStatic) {
        return nullptr;
    }
    void* target = proxy ? Reflect::Get(proxy.Type()).Upcast(proxy.Address(), method.Owner->Info()) : nullptr;
    if (!target) {
        throw Base::ArgumentException("The operation needs an object of class " + method.Owner->FullName() + ".");
    }
    return target;
}

} // namespace

const ReflectionUtils& ReflectionUtils::Instance() {
    static constexpr ReflectionUtils Shared;
    return Shared;
}

Base::Value ReflectionUtils::ExecuteReflection(const Base::AnyObject& proxy, std::string_view className,
                                               std::string_view funcName, const Base::ValueList& param) const {
    try {
        const Reflect::Type* type = Reflect::Find(className);
        const Reflect::Function* method = type ? FindPublicMethod(*type, funcName) : nullptr;
        return method ? method->Call(TargetOf(*method, proxy), param) : Base::Value();
    } catch (const std::exception& error) {
        NYX_LOG("ReflectionInvoke cause exception, e = {0}", error.what());
        return {};
    }
}

} // namespace NYX
