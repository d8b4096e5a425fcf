/*
 * Connects the renderer to the asset system: it registers the reflected classes and one import
 * function per kind of file. Each importer gets an ImportContext, reads the file's bytes, JSON or
 * settings from it, and hands the finished assets back through the same context. Optional settings
 * go through Read, which supplies the defaults, so the importers for images, packed sprites and
 * atlases share the same rules for pivot and scale.
 */
#include "platform/render/RenderTypes.h"

#include "base/reflect/Type.h"
#include "base/text/Strings.h"
#include "platform/engine/assets/AssetImporter.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Renderer.h"
#include "platform/render/Sprite.h"

namespace Engine {
namespace {

using Base::Value;

// A null value gives the fallback, and without a stated fallback that is T{}. A setting of the
// wrong kind is not replaced by the fallback but goes to Reflect::Load.
template <class T>
T Read(const Value& map, std::string_view key, T fallback = {}) {
    return map[key].IsNull() ? fallback : Reflect::Load<T>(map[key]);
}

Vector2 PivotOf(const Value& settings) {
    return Read(settings, "Pivot", Vector2(0.5f));
}

float PixelsPerUnitOf(const Value& settings) {
    return Read(settings, "PixelsPerUnit", Sprite::DefaultPixelsPerUnit);
}

Ref<Sprite> CutSprite(Ref<Texture> texture, const Rect& area, const Value& settings, std::string name) {
    const auto sprite =
        Sprite::Create(texture, area, PivotOf(settings), PixelsPerUnitOf(settings), Read<Vector4>(settings, "Border"));
    sprite->SetName(std::move(name));
    return sprite;
}

/// By the path of its file, or by its name.
Ref<Shader> ResolveShader(const ImportContext& file, const Value& reference) {
    // The ending decides, in either case: "fx/Glow.SHADER" is resolved as a file, while "Glow" is
    // looked up among the shaders by name.
    const std::string& text = reference.AsText();
    return Base::EndsWithIgnoreCase(text, ".shader") ? file.Resolve<Shader>(text) : Shader::Find(text);
}

/// A bundle's image is decoded when it is first drawn or read: many are loaded with a window and not yet shown.
void ImportImage(ImportContext& file) {
    const auto texture = Texture::DecodeWhenUsed(file.Bytes());
    file.Add(texture);
    const Value settings = file.Settings();
    texture->SetFilter(Read(settings, "Filter", TextureFilter::Bilinear));
    texture->SetWrap(Read(settings, "Wrap", TextureWrap::Clamp));
    // The sprite covers the whole image: for 64 by 32 pixels its area runs from (0, 0) to (64,
    // 32). It takes the file's name.
    file.Add(CutSprite(texture, Rect::FromMinMax({}, {texture->Width(), texture->Height()}), settings, file.Name()));
}

void ImportPackedSprite(ImportContext& file) {
    const Value json = file.Json();
    // The atlas is passed on as a name and not resolved here. The size has to come from the JSON,
    // since no texture is at hand to measure.
    file.Add(Sprite::CreatePacked(file.Name(), json["Atlas"].AsText(), Read<Vector2>(json, "Size"), PivotOf(json),
                                  PixelsPerUnitOf(json), Read<Vector4>(json, "Border")));
}

void ImportAtlas(ImportContext& file) {
    const Value json = file.Json();
    // Resolved once and shared by all the sprites cut below. Each sprite has its own area, pivot,
    // scale and border, and its key in the map becomes its name.
    const auto texture = file.Resolve<Texture>(json["Texture"].AsText());
    const auto atlas = SpriteAtlas::Create(file.Name(), {});
    file.Add(atlas);
    for (const auto& [name, settings] : json["Sprites"].AsMap()) {
        const auto sprite = CutSprite(texture, Read<Rect>(settings, "Area"), settings, name);
        file.Add(sprite);
        atlas->Add(sprite);
    }
    // Registered last, so the atlas is complete by then, and an exception while reading a sprite
    // leaves it unregistered.
    SpriteAtlas::Register(atlas);
}

void ImportShader(ImportContext& file) {
    file.Add(Shader::Create(Base::DecodeText(file.Bytes())));
}

void ImportMaterial(ImportContext& file) {
    Value json = file.Json();
    const auto material = file.Create<Material>();
    // The file names its shader by text, but Load expects a reference in the form that
    // Reflect::Save writes. The entry is therefore replaced in place before the whole map is
    // loaded.
    json.AsMap()["Shader"] = Reflect::Save(ResolveShader(file, json["Shader"]));
    Reflect::TypeOf<Material>().Load(material.Get(), json.AsMap());
}

void ImportVariants(ImportContext& file) {
    const Value json = file.Json();
    const auto variants = file.Create<ShaderVariantSet>();
    for (const Value& variant : json["Variants"].AsList()) {
        // Without "Keywords" the list is empty, which adds the shader with no keywords enabled.
        variants->Add(ResolveShader(file, variant["Shader"]), Read<std::vector<std::string>>(variant, "Keywords"));
    }
}

void ImportMesh(ImportContext& file) {
    const Value json = file.Json();
    std::vector<Vertex> vertices;
    for (const Value& vertex : json["Vertices"].AsList()) {
        // A vertex without a colour is white, and other absent parts take their type's default
        // value.
        vertices.push_back({Read<Vector3>(vertex, "Position"), Color32::From(Read(vertex, "Color", Color::White())),
                            Read<Vector2>(vertex, "UV0"), Read<Vector4>(vertex, "UV1")});
    }
    // Set throws unless the indices make whole triangles of these vertices, so a malformed file
    // fails here and not while drawing.
    file.Create<Mesh>()->Set(vertices, Read<std::vector<uint32_t>>(json, "Indices"));
}

} // namespace

// Renderer comes before MeshRenderer and LineRenderer, which name it as their base.
void RegisterRenderTypes() {
    Texture::RegisterType();
    Sprite::RegisterType();
    SpriteAtlas::RegisterType();
    Mesh::RegisterType();
    Shader::RegisterType();
    ShaderVariantSet::RegisterType();
    Material::RegisterType();
    Camera::RegisterType();
    Light::RegisterType();
    Renderer::RegisterType();
    MeshFilter::RegisterType();
    MeshRenderer::RegisterType();
    LineRenderer::RegisterType();

    AssetImporter::Register({".png", ".jpg", ".jpeg", ".tga"}, ImportImage);
    AssetImporter::Register({".sprite"}, ImportPackedSprite);
    AssetImporter::Register({".spriteatlas"}, ImportAtlas);
    AssetImporter::Register({".shader"}, ImportShader);
    AssetImporter::Register({".mat"}, ImportMaterial);
    AssetImporter::Register({".shadervariants"}, ImportVariants);
    AssetImporter::Register({".mesh"}, ImportMesh);
}

} // namespace Engine
