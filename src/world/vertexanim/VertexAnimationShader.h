#pragma once

#include <string_view>

namespace EcsVertexAnimation {

/// The shader of vertex-animated entities. Each vertex names its column of the baked animation texture "_AnimMap" in
/// UV1.x; the entity's "_AnimMapY" picks the row (the clip's frame), and the texel, 0 to 1 per axis, is mapped back
/// into the bounds: "_BoundMin" + texel × "_BoundMax" (the extent, not a corner). Values come per instance.
inline constexpr std::string_view VertexAnimationShaderSource = R"(@shader VertexAnimation/Baked
@pass
@vertex
uniform sampler2D _AnimMap;
uniform float _AnimMapY[64];
uniform vec3 _BoundMin[64];
uniform vec3 _BoundMax[64];
void main() {
    vec4 baked = textureLod(_AnimMap, vec2(inUV1.x, _AnimMapY[gl_InstanceID]), 0.0);
    Place(_BoundMin[gl_InstanceID] + baked.xyz * _BoundMax[gl_InstanceID]);
}
@fragment
void main() { Output(color); }
)";

} // namespace EcsVertexAnimation
