/*
 * Keeps one process-wide table of 32 layer names, which the lookups read and SetName changes, and
 * turns names into indexes and bit masks.
 */
#include "platform/engine/Layers.h"

#include "base/Exception.h"
#include "base/Immortal.h"

#include <algorithm>
#include <array>

namespace Engine {
namespace {

struct LayerNames : std::array<std::string, Layers::Count> {
    LayerNames() {
        (*this)[Layers::Default] = "Default";
        (*this)[Layers::UI] = "UI";
    }
};

LayerNames& Names() {
    static Base::Immortal<LayerNames> s_Names;
    return *s_Names;
}

} // namespace

int Layers::Find(std::string_view name) {
    const auto found = std::ranges::find(Names(), name);
    // Layers without a name hold an empty string, so an empty name would otherwise match the first
    // of them.
    return name.empty() || found == Names().end() ? -1 : static_cast<int>(found - Names().begin());
}

std::string Layers::NameOf(int layer) {
    return layer >= 0 && layer < Count ? Names()[static_cast<size_t>(layer)] : std::string();
}

void Layers::SetName(int layer, std::string name) {
    // Checked before the cast, which would turn -1 into a huge index.
    Check(layer);
    Names()[static_cast<size_t>(layer)] = std::move(name);
}

uint32_t Layers::Mask(std::initializer_list<std::string_view> names) {
    uint32_t mask = 0;
    for (const std::string_view name : names) {
        if (const int layer = Find(name); layer >= 0) {
            // "Default" and "UI" give 1 | 32 = 33.
            mask |= 1u << layer;
        }
    }
    return mask;
}

void Layers::Check(int layer) {
    if (layer < 0 || layer >= Count) {
        throw Base::ArgumentOutOfRangeException("There is no layer " + std::to_string(layer) +
                                                "; they run from 0 to 31.");
    }
}

} // namespace Engine
