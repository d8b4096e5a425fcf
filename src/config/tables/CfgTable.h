#pragma once

#include "base/OrderedMap.h"
#include "base/TypeName.h"

#include <cstdint>
#include <memory>
#include <string>

namespace KVN::Cfg {

enum class CfgTableStatus : int32_t {
    /// Used since the recycler's last pass.
    InUse = 0,
    /// Dropped by the next pass unless it is used before.
    NotInUse = 1,
    DontRelease = 2
};

/// A table as the recycler sees it.
class ICfgStatus {
public:
    virtual ~ICfgStatus() = default;

    [[nodiscard]] virtual CfgTableStatus Status() const noexcept = 0;
    virtual void SetStatus(CfgTableStatus status) noexcept = 0;
    [[nodiscard]] virtual const std::string& TableName() const = 0;
};

/// The rows of one class that have been decoded, in the order they were. A row may outlive its table.
template <class TKey, class TValue>
class CfgTable final : public Base::OrderedMap<TKey, std::shared_ptr<TValue>>, public ICfgStatus {
public:
    [[nodiscard]] CfgTableStatus Status() const noexcept override { return m_Status; }
    void SetStatus(CfgTableStatus status) noexcept override { m_Status = status; }
    /// The row class's full name.
    [[nodiscard]] const std::string& TableName() const override { return m_TableName; }

private:
    CfgTableStatus m_Status = CfgTableStatus::InUse;
    std::string m_TableName = Base::FullTypeName(typeid(TValue));
};

} // namespace KVN::Cfg
