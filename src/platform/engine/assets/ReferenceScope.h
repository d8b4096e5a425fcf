#pragma once

#include "platform/engine/Ref.h"

#include <string_view>

namespace Engine {

/// While one exists, its function gives the meaning of the texts that this thread loads into Ref fields.
class ReferenceScope {
public:
    /// Answers null when the reference names nothing that passes the test.
    using Resolver = std::function<Object*(std::string_view reference, Detail::ObjectTest test)>;

    /// A reference that names nothing is an error, unless `isDispensable` says so: then it is logged and loads as null.
    explicit ReferenceScope(Resolver resolve, bool (*isDispensable)(std::string_view reference) = nullptr);
    ReferenceScope(const ReferenceScope&) = delete;
    ~ReferenceScope();

private:
    friend Object* Detail::ResolveReference(std::string_view, Detail::ObjectTest, const std::type_info&);

    Resolver m_Resolve;
    bool (*m_IsDispensable)(std::string_view);
    const ReferenceScope* m_Outer;
};

} // namespace Engine
