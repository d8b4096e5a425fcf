/*
 * Turns a result code into its reflected name and callback data into text, choosing by the kind of
 * value.
 */
#include "sdk/core/records/AuthV3CallbackCode.h"

#include "base/TypeName.h"
#include "base/reflect/Type.h"
#include "sdk/core/json/PlainJSON.h"

namespace NYX {

std::string CodeName(AuthV3CallbackCode code) {
    return Reflect::EnumName(code);
}

std::string DataText(const Base::Value& data) {
    if (data.IsNull()) {
        return {};
    }
    if (data.IsText()) {
        return data.AsText();
    }
    // A record gives its type's name, not its members.
    if (data.IsObject()) {
        return Base::FullTypeName(data.AsObject().Type());
    }
    return PlainJSON::Serialize(data);
}

} // namespace NYX
