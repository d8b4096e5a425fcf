/*
 * Logs a failed typed read; an empty cell reports its type as void.
 */
#include "core/values/MixedValue.h"

#include "base/TypeName.h"
#include "core/log/D.h"

namespace KVN {

void MixedValue::LogMismatch(const std::type_info& wanted) const {
    D::Error("MixedValue类型是{0}，期望{1}", Base::FullTypeName(mValue.type()), Base::FullTypeName(wanted));
}

} // namespace KVN
