#pragma once

#include <string>
#include <typeinfo>

namespace Base {

/// "KVN.UI.WndMgr" for KVN::UI::WndMgr. Pass typeid(object) for an object's dynamic type; it need not be registered.
[[nodiscard]] std::string FullTypeName(const std::type_info& type);
/// "WndMgr" for KVN::UI::WndMgr; template arguments are left out.
[[nodiscard]] std::string ShortTypeName(const std::type_info& type);
/// The readable form of a mangled symbol, or the symbol itself when it is not one.
[[nodiscard]] std::string Demangle(const char* symbol);

} // namespace Base
