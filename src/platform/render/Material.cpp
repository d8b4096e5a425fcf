#include "platform/render/Material.h"

#include "base/reflect/Class.h"

#include <algorithm>

namespace Engine {

Ref<Material> Material::Create(Ref<Shader> shader) {
    const auto material = Engine::Create<Material>();
    material->SetShader(shader);
    if (shader) {
        material->SetName(shader->Name());
    }
    return material;
}

Ref<Material> Material::DefaultUI() {
    static Ref<Material> s_Material;
    if (!s_Material) {
        s_Material = Create(Shader::Find(Shader::DefaultUIName));
    }
    return s_Material;
}

void Material::RegisterType() {
    Reflect::Class<Material>()
        .Base<Asset>()
        .StoredProperty("Shader", &Material::GetShader, &Material::SetShader)
        .StoredProperty("Textures", &Material::StoredTextures, &Material::LoadTextures)
        .StoredProperty("Values", &Material::StoredValues, &Material::LoadValues)
        .StoredProperty("Keywords", &Material::Keywords, &Material::LoadKeywords)
        .Field("Queue", &Material::m_Queue);
}

Ref<Material> Material::Copy() const {
    const auto copy = Engine::Create<Material>();
    static_cast<PropertyBlock&>(*copy) = *this;
    copy->SetName(Name());
    copy->m_Shader = m_Shader;
    copy->m_Keywords = m_Keywords;
    copy->m_Queue = m_Queue;
    return copy;
}

void Material::SetShader(Ref<Shader> shader) {
    m_Shader = shader;
    if (!shader) {
        return;
    }
    for (const Entry& entry : shader->Defaults().Properties()) {
        if (!HasProperty(entry.Id)) {
            SetFloats(entry.Id, entry.Numbers);
        }
    }
}

int Material::Queue() const {
    return m_Queue.value_or(m_Shader ? m_Shader->Queue() : RenderQueue::Opaque);
}

void Material::EnableKeyword(std::string_view keyword) {
    AddKeyword(m_Keywords, keyword);
}

void Material::DisableKeyword(std::string_view keyword) {
    std::erase(m_Keywords, keyword);
}

bool Material::IsKeywordEnabled(std::string_view keyword) const {
    return std::ranges::find(m_Keywords, keyword) != m_Keywords.end();
}

Material::TextureMap Material::StoredTextures() const {
    TextureMap textures;
    for (const Entry& entry : Properties()) {
        if (entry.Image) {
            textures[entry.Id.Name()] = entry.Image;
        }
    }
    return textures;
}

void Material::LoadTextures(const TextureMap& textures) {
    for (const auto& [name, texture] : textures) {
        SetTexture(name, texture);
    }
}

Base::Value Material::StoredValues() const {
    Base::ValueMap values;
    for (const Entry& entry : Properties()) {
        if (!entry.Numbers.empty()) {
            values[entry.Id.Name()] = Reflect::Save(entry.Numbers);
        }
    }
    return values;
}

void Material::LoadValues(const Base::Value& values) {
    for (const auto& [name, value] : values.AsMap()) {
        if (value.IsNumber()) {
            SetFloat(name, Reflect::Load<float>(value));
        } else {
            SetFloats(name, Reflect::Load<std::vector<float>>(value));
        }
    }
}

void Material::LoadKeywords(const KeywordSet& keywords) {
    m_Keywords.clear();
    for (const std::string& keyword : keywords) {
        EnableKeyword(keyword);
    }
}

} // namespace Engine
