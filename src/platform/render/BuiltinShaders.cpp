#include "platform/render/BuiltinShaders.h"

#include "platform/render/Shader.h"

#include <fmt/format.h>

namespace Engine::BuiltinShaders {

const std::string_view VertexPrelude = R"(
layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec4 inColor;
layout(location = 2) in vec2 inUV0;
layout(location = 3) in vec4 inUV1;
layout(location = 4) in mat4 inModel;
uniform mat4 _ViewProjection;
out vec4 color;
out vec2 uv0;
out vec4 uv1;
void Place(vec3 position) {
    gl_Position = _ViewProjection * inModel * vec4(position, 1.0);
    color = inColor;
    uv0 = inUV0;
    uv1 = inUV1;
}
)";

const std::string_view FragmentPrelude = R"(
precision highp float;
in vec4 color;
in vec2 uv0;
in vec4 uv1;
uniform sampler2D _MainTex;
uniform float _AlphaClip;
uniform vec4 _LightColor0;
uniform vec4 _WorldSpaceLightPos0;
out vec4 outColor;
// A surface facing `normal`, lit by the scene's main light; half of it is light from all around, so that what faces
// away is not black. Without a light (alpha 0) the colour is unchanged.
vec3 Lit(vec3 albedo, vec3 normal) {
    float facing = max(dot(normalize(normal), _WorldSpaceLightPos0.xyz), 0.0);
    return mix(albedo, albedo * _LightColor0.rgb * (0.5 + 0.5 * facing), _LightColor0.a);
}
void Output(vec4 result) {
    if (result.a < _AlphaClip) discard;
    outColor = result;
}
)";

const std::string_view DefaultVertex = "void main() { Place(inPosition); }\n";

namespace {

constexpr std::string_view Plain = "@pass\n@fragment\n";

constexpr std::string_view Opaque = R"(
@default _Color 1 1 1 1
@pass
@depth LessEqual write
@cull Back
@fragment
uniform vec4 _Color;
)";

constexpr std::string_view Blended = R"(
@queue 3000
@default _Color 1 1 1 1
@default _MaskColor 1 1 1 1
@pass
@blend SrcAlpha OneMinusSrcAlpha One OneMinusSrcAlpha
@depth LessEqual
@fragment
uniform vec4 _Color;
)";

constexpr std::string_view Tinted = "void main() { Output(texture(_MainTex, uv0) * color * _Color); }";

constexpr std::string_view Gray = R"(
void main() {
    vec4 tinted = texture(_MainTex, uv0) * color * _Color;
    Output(vec4(vec3(dot(tinted.rgb, vec3(0.299, 0.587, 0.114))), tinted.a));
})";

// The mask's alpha says where the mask colour tints the picture.
constexpr std::string_view BlendModes = R"(
uniform sampler2D _Mask;
uniform vec4 _MaskColor;
void main() {
    vec4 picture = texture(_MainTex, uv0);
    vec4 tint = color * _Color;
#ifdef OVERLAY
    vec3 rgb = mix(2.0 * picture.rgb * tint.rgb, 1.0 - 2.0 * (1.0 - picture.rgb) * (1.0 - tint.rgb),
                   step(0.5, picture.rgb));
#else
    vec3 rgb = picture.rgb * tint.rgb;
#endif
    rgb = mix(rgb, rgb * _MaskColor.rgb, texture(_Mask, uv0).a * _MaskColor.a);
    Output(vec4(rgb, picture.a * tint.a));
})";

// Passes: a Gaussian blur across, the same upwards, and a box filter for shrinking. _Parameter.x spreads the taps.
constexpr std::string_view Blur = R"(
@default _Parameter 1 0 0 0
@shared
uniform vec4 _MainTex_TexelSize;
uniform vec4 _Parameter;
vec3 Pair(vec2 offset) {
    vec2 reach = offset * _MainTex_TexelSize.xy;
    return texture(_MainTex, uv0 + reach).rgb + texture(_MainTex, uv0 - reach).rgb;
}
void BlurAlong(vec2 axis) {
    vec2 tap = axis * _Parameter.x;
    Output(vec4(Pair(vec2(0.0)) * 0.162 + Pair(tap) * 0.232 + Pair(tap * 2.0) * 0.0855 + Pair(tap * 3.0) * 0.0205, 1.0));
}
@pass
@fragment
void main() { BlurAlong(vec2(1.0, 0.0)); }
@pass
@fragment
void main() { BlurAlong(vec2(0.0, 1.0)); }
@pass
@fragment
void main() { Output(vec4((Pair(vec2(1.0, 1.0)) + Pair(vec2(1.0, -1.0))) * 0.25, 1.0)); }
)";

struct Builtin {
    std::string_view Name, Head, Body;
};

constexpr Builtin Shaders[] = {
    {ErrorName, Plain, "void main() { Output(vec4(1.0, 0.0, 1.0, 1.0)); }"},
    {CopyName, Plain, "void main() { Output(texture(_MainTex, uv0)); }"},
    {Shader::DefaultUIName, Blended, Tinted},
    {"Unlit/Opaque", Opaque, Tinted},
    {"Unlit/Transparent", Blended, Tinted},
    {"KVN/ImageGray", Blended, Gray},
    {"Q9/UI/Image", Blended, BlendModes},
    {"KVN/post_process_stack/ScreenBlur", {}, Blur},
};

} // namespace

std::optional<std::string> Source(std::string_view name) {
    for (const Builtin& shader : Shaders) {
        if (shader.Name == name) {
            return fmt::format("@shader {}\n{}{}", name, shader.Head, shader.Body);
        }
    }
    return std::nullopt;
}

} // namespace Engine::BuiltinShaders
