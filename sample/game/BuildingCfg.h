#pragma once

#include "config/tables/CfgBase.h"

#include <cstdint>
#include <string>

namespace Sample {

/// A row of Building.table. DoRead takes the fields in the table's order.
struct BuildingCfg : KVN::Cfg::CfgBase<BuildingCfg> {
    static constexpr std::string_view AssetPath = "Assets/Q9/Config/Tables/Building.bytes";

    int32_t Id = 0;
    /// A localization key.
    std::string Name;
    int32_t Wood = 0;
    int32_t Stone = 0;

    int32_t GetId() const override { return Id; }
    int32_t DoRead(KVN::Cfg::CfgReader& reader) override {
        reader.Read(Id, Name, Wood, Stone);
        return Id;
    }
};

} // namespace Sample
