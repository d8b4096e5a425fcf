#pragma once

#include "base/reflect/Type.h"

#include <cstdint>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace HotFix {

/// The bits that choose which members a look-up sees, and what it may do with them.
namespace BindingFlags {
inline constexpr uint32_t Instance = 4;
inline constexpr uint32_t Static = 8;
inline constexpr uint32_t Public = 16;
inline constexpr uint32_t NonPublic = 32;
inline constexpr uint32_t InvokeMethod = 256;
inline constexpr uint32_t GetField = 1024;
inline constexpr uint32_t SetField = 2048;
inline constexpr uint32_t GetProperty = 4096;
inline constexpr uint32_t SetProperty = 8192;
} // namespace BindingFlags

/// Calls by name under binding flags. Where no member fits, MissingMemberException names the type and the member.
class ReflectionAssist {
public:
    using Signature = std::vector<const std::type_info*>;

    static constexpr uint32_t flags_common = BindingFlags::Instance | BindingFlags::GetField | BindingFlags::SetField |
                                             BindingFlags::GetProperty | BindingFlags::SetProperty;
    static constexpr uint32_t flags_public = flags_common | BindingFlags::Public;
    static constexpr uint32_t flags_nonpublic = flags_common | BindingFlags::NonPublic;
    static constexpr uint32_t flags_all = flags_public | flags_nonpublic;
    static constexpr uint32_t flags_method =
        BindingFlags::InvokeMethod | BindingFlags::Public | BindingFlags::NonPublic;
    static constexpr uint32_t flags_method_inst = flags_method | BindingFlags::Instance;
    static constexpr uint32_t flags_method_static = flags_method | BindingFlags::Static;
    static inline const Signature empty_types;

    /// Null when there is none.
    [[nodiscard]] static const Reflect::Function* GetConstructorInfo(uint32_t flags, const Reflect::Type& type,
                                                                     const Signature& types);
    static Base::AnyObject CreateInstance(const Reflect::Type& type, uint32_t flags);
    static Base::AnyObject Construct(const Reflect::Type& type) { return CreateInstance(type, flags_all); }
    /// By the first public constructor that takes the arguments.
    static Base::AnyObject Construct(const Reflect::Type& type, const Base::ValueList& params);
    static Base::AnyObject Construct(const Reflect::Type& type, const Signature& types, const Base::ValueList& params);

    [[nodiscard]] static Base::Value GetAttrMember(const Base::AnyObject& object, std::string_view name,
                                                   uint32_t flags);
    /// `params` holds the one new value.
    static void SetAttrMember(const Base::AnyObject& object, std::string_view name, uint32_t flags,
                              const Base::ValueList& params);
    static Base::Value MethodMember(const Base::AnyObject& object, std::string_view name, uint32_t flags,
                                    const Base::ValueList& params = {});
    static Base::Value MethodMember(const Reflect::Type& type, std::string_view name, uint32_t flags,
                                    const Base::ValueList& params = {});

    /// To text, bool or a number. Throws FormatException, OverflowException, or InvalidCastException for other types.
    [[nodiscard]] static Base::Value TypeConvert(const std::type_info& type, std::string_view text);
};

} // namespace HotFix
