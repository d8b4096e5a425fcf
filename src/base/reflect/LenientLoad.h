#pragma once

namespace Reflect {

/// While one lives, Type::Load on its thread matches field names in any case and passes over keys that name no field.
/// It is for data from outside, which may be newer than the classes; in an asset such a key is a mistake.
class LenientLoad {
public:
    LenientLoad() noexcept;
    LenientLoad(const LenientLoad&) = delete;
    LenientLoad& operator=(const LenientLoad&) = delete;
    ~LenientLoad();
};

} // namespace Reflect
