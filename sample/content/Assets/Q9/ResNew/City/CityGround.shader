@shader Sample/CityGround
@queue 1000
@pass
@fragment
uniform sampler2D _ExploredMask;
uniform vec4 _UVPos;
uniform float _UpdataTime;
// The city map under a fog of war: hidden ground is dark, and an area being revealed clears in a circle that grows
// from its centre over the reveal.
void main() {
    vec3 ground = Lit(texture(_MainTex, uv0).rgb, vec3(0.0, 1.0, 0.0));
#ifdef ExploredMask_OFF
    Output(vec4(ground, 1.0));
#else
    vec4 mask = texture(_ExploredMask, uv0);
    float fog = mask.g;
    if (mask.r > 0.5 && mask.g < 0.5) {
        fog = distance(uv0, _UVPos.xy) < _UpdataTime * 0.12 ? 0.0 : 1.0;
    }
    Output(vec4(mix(ground, vec3(0.1, 0.12, 0.16), fog * 0.75), 1.0));
#endif
}
