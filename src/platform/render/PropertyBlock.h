#pragma once

#include "platform/render/Texture.h"

#include <concepts>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

/// Names a shader input. A text converts to it; keep one to save the look-up.
class PropertyId {
public:
    PropertyId(std::string_view name);
    PropertyId(const std::string& name) : PropertyId(std::string_view(name)) {}
    PropertyId(const char* name) : PropertyId(std::string_view(name)) {}

    /// "_MainTex" and "_Color".
    [[nodiscard]] static PropertyId MainTexture();
    [[nodiscard]] static PropertyId MainColor();

    [[nodiscard]] const std::string& Name() const;
    bool operator==(const PropertyId&) const = default;

private:
    uint32_t m_Index;
};

/// Values for shader inputs. A getter answers zero or none for an input that is not set.
class PropertyBlock {
public:
    struct Entry {
        PropertyId Id;
        /// Empty for a texture.
        std::vector<float> Numbers;
        Ref<Texture> Image;
    };

    void SetFloat(PropertyId id, float value) { SetFloats(id, {&value, 1}); }
    /// For an array or a matrix. A shader finds an instance's element at `gl_InstanceID`.
    void SetFloats(PropertyId id, std::span<const float> values);
    void SetVector(PropertyId id, Vector4 value);
    void SetColor(PropertyId id, Color value);
    void SetTexture(PropertyId id, Ref<Texture> value);

    [[nodiscard]] float GetFloat(PropertyId id) const { return GetVector(id).x; }
    [[nodiscard]] Vector4 GetVector(PropertyId id) const;
    [[nodiscard]] Color GetColor(PropertyId id) const;
    [[nodiscard]] Ref<Texture> GetTexture(PropertyId id) const;

    [[nodiscard]] bool HasProperty(PropertyId id) const noexcept { return FindProperty(id) != nullptr; }
    [[nodiscard]] const Entry* FindProperty(PropertyId id) const noexcept;
    [[nodiscard]] std::span<const Entry> Properties() const noexcept { return m_Entries; }

private:
    Entry& Slot(PropertyId id);

    std::vector<Entry> m_Entries;
};

} // namespace Engine
