/*
 * Stores shader input values under small integer ids instead of texts. A process-wide table gives
 * each distinct name one index, so comparing two ids compares two integers. A PropertyBlock keeps
 * its entries in a plain vector: setters go through Slot, which finds or adds an entry, and
 * getters go through FindProperty, which adds nothing.
 */
#include "platform/render/PropertyBlock.h"

#include "base/Immortal.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <unordered_map>

namespace Engine {
namespace {

/// Locked because ids are made by static initialisers, which run on whichever thread comes first.
struct NameTable {
    std::mutex Lock;
    // A deque, because appending to it leaves its strings where they are. The keys of Indices are
    // views of these strings, and Name hands out references to them.
    std::deque<std::string> Names;
    std::unordered_map<std::string_view, uint32_t> Indices;
};

NameTable& Names() {
    static Base::Immortal<NameTable> s_Names;
    return *s_Names;
}

} // namespace

PropertyId::PropertyId(std::string_view name) {
    NameTable& table = Names();
    const std::lock_guard lock(table.Lock);
    auto found = table.Indices.find(name);
    if (found == table.Indices.end()) {
        const auto index = static_cast<uint32_t>(table.Names.size());
        // The key must view the stored string, not the caller's text, which may be gone after the
        // call. The first name gets 0, the next new one 1, and a repeated name its old index.
        found = table.Indices.emplace(table.Names.emplace_back(name), index).first;
    }
    m_Index = found->second;
}

PropertyId PropertyId::MainTexture() {
    static const PropertyId s_Id("_MainTex");
    return s_Id;
}

PropertyId PropertyId::MainColor() {
    static const PropertyId s_Id("_Color");
    return s_Id;
}

const std::string& PropertyId::Name() const {
    // Appending may rearrange the deque's internal block list, so even a read needs the lock. The
    // returned string stays valid after it is released.
    const std::lock_guard lock(Names().Lock);
    return Names().Names[m_Index];
}

void PropertyBlock::SetFloats(PropertyId id, std::span<const float> values) {
    Entry& entry = Slot(id);
    entry.Numbers.assign(values.begin(), values.end());
    // An entry holds numbers or a texture, so each setter clears the other kind.
    entry.Image = nullptr;
}

void PropertyBlock::SetVector(PropertyId id, Vector4 value) {
    const float numbers[] = {value.x, value.y, value.z, value.w};
    SetFloats(id, numbers);
}

void PropertyBlock::SetColor(PropertyId id, Color value) {
    SetVector(id, {value.R, value.G, value.B, value.A});
}

void PropertyBlock::SetTexture(PropertyId id, Ref<Texture> value) {
    Entry& entry = Slot(id);
    entry.Numbers.clear();
    entry.Image = value;
}

Vector4 PropertyBlock::GetVector(PropertyId id) const {
    Vector4 result(0);
    const Entry* entry = FindProperty(id);
    // Missing components stay 0 and surplus ones are ignored: {3, 7} reads as (3, 7, 0, 0), and a
    // 16-number matrix gives its first four.
    for (int i = 0; entry && i < std::min<int>(result.length(), entry->Numbers.size()); ++i) {
        result[i] = entry->Numbers[i];
    }
    return result;
}

Color PropertyBlock::GetColor(PropertyId id) const {
    const Vector4 value = GetVector(id);
    return {value.x, value.y, value.z, value.w};
}

Ref<Texture> PropertyBlock::GetTexture(PropertyId id) const {
    const Entry* entry = FindProperty(id);
    return entry ? entry->Image : Ref<Texture>();
}

const PropertyBlock::Entry* PropertyBlock::FindProperty(PropertyId id) const noexcept {
    const auto found = std::ranges::find(m_Entries, id, &Entry::Id);
    return found != m_Entries.end() ? &*found : nullptr;
}

// The reference and the pointer from FindProperty last only until another entry is added, which
// may move the vector.
PropertyBlock::Entry& PropertyBlock::Slot(PropertyId id) {
    const auto found = std::ranges::find(m_Entries, id, &Entry::Id);
    return found != m_Entries.end() ? *found : m_Entries.emplace_back(id);
}

} // namespace Engine
