// What the game's row classes for tab-separated tables implement.
#pragma once

#include "base/Value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Reflect {
class Type;
}

namespace Cfg::H {

class ICfg {
public:
    using Cells = std::vector<std::string>;

    virtual ~ICfg() = default;

    [[nodiscard]] virtual int32_t Id() const = 0;
    [[nodiscard]] virtual const Base::ValueMap& Kvs() const = 0;
    /// The two steps of building the row of number `idx` from its line.
    virtual void PreInitialize(int idx, const Cells& datas, const Cells& headers) = 0;
    virtual void Initialize(int idx, const Cells& datas) = 0;
    /// The framework calls neither of these.
    virtual void AfterInitialize() = 0;
    [[nodiscard]] virtual Base::Value Get(const std::string& key) const = 0;
};

class ICC {
public:
    virtual ~ICC() = default;
    virtual void Initialize(const Base::ValueMap& o) = 0;
};

class IConfigSerializable {};
class IConfigContainer {};

/// The asset path of each row class. A subclass in the game code supplies them; until then both lookups throw.
class CTypeName {
public:
    using Paths = std::unordered_map<const Reflect::Type*, std::string>;
    using RowLookup = std::function<std::shared_ptr<ICfg>(const std::string&, int32_t)>;

    [[nodiscard]] static const std::optional<Paths>& Tns() noexcept { return s_Tns; }
    [[nodiscard]] static const RowLookup& GetCfg() noexcept { return s_GetCfg; }

    static bool TryGetAssetPath(const Reflect::Type& type, std::string& path);
    /// Only replaces: an unknown type is logged and gives false.
    static bool SetAssetPath(const Reflect::Type& type, std::string path);

protected:
    static void SetTns(Paths paths) { s_Tns = std::move(paths); }
    static void SetGetCfg(RowLookup lookup) { s_GetCfg = std::move(lookup); }

private:
    static std::string* FindPath(const Reflect::Type& type);

    static inline std::optional<Paths> s_Tns;
    static inline RowLookup s_GetCfg;
};

} // namespace Cfg::H
