#pragma once

#include "base/OrderedMap.h"
#include "platform/render/Shader.h"

#include <optional>
#include <string_view>

namespace Engine {

/// A shader with values for its inputs and a choice of its keywords.
class Material final : public Asset, public PropertyBlock {
public:
    /// It starts with the shader's default values. With no shader it draws as Shader::Error.
    [[nodiscard]] static Ref<Material> Create(Ref<Shader> shader);
    /// The shared material of graphics that have none of their own.
    [[nodiscard]] static Ref<Material> DefaultUI();
    static void RegisterType();

    [[nodiscard]] Ref<Material> Copy() const;

    [[nodiscard]] Ref<Shader> GetShader() const noexcept { return m_Shader; }
    /// Values already set stay.
    void SetShader(Ref<Shader> shader);
    [[nodiscard]] int Queue() const;

    [[nodiscard]] Ref<Texture> MainTexture() const { return GetTexture(PropertyId::MainTexture()); }
    void SetMainTexture(Ref<Texture> texture) { SetTexture(PropertyId::MainTexture(), texture); }
    [[nodiscard]] Color MainColor() const { return GetColor(PropertyId::MainColor()); }
    void SetMainColor(Color color) { SetColor(PropertyId::MainColor(), color); }

    /// Each enabled keyword is #defined for the shader.
    void EnableKeyword(std::string_view keyword);
    void DisableKeyword(std::string_view keyword);
    [[nodiscard]] bool IsKeywordEnabled(std::string_view keyword) const;
    [[nodiscard]] const KeywordSet& Keywords() const noexcept { return m_Keywords; }

private:
    using TextureMap = Base::OrderedMap<std::string, Ref<Texture>>;

    TextureMap StoredTextures() const;
    void LoadTextures(const TextureMap& textures);
    Base::Value StoredValues() const;
    void LoadValues(const Base::Value& values);
    void LoadKeywords(const KeywordSet& keywords);

    Ref<Shader> m_Shader;
    KeywordSet m_Keywords;
    std::optional<int> m_Queue;
};

} // namespace Engine
