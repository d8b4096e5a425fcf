#pragma once

#include "base/OrderedMap.h"
#include "platform/engine/Component.h"

#include <string>
#include <vector>

namespace KVN {

/// Key-value pairs that a layout attaches to an object.
class CommonProperty final : public Engine::Component {
public:
    struct Property {
        std::string key;
        std::string value;
    };
    using Dictionary = Base::OrderedMap<std::string, std::string>;

    /// Read once, by the first Init.
    std::vector<Property> properties;

    /// Both answer null when there are no pairs. A repeated key keeps its last value.
    [[nodiscard]] Dictionary* Properties() { return Init(); }
    Dictionary* Init();

    static void RegisterType();

private:
    void OnCreate() override { Init(); }

    bool bInited = false;
    Dictionary config;
};

} // namespace KVN
