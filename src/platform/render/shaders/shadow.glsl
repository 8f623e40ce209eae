// The shadow of directional light 0: the shadow map compared at the fragment's place in the
// light's view, softened and faded out towards the end of the shadow distance. Needs vWorldPos and
// uCameraPos from the including shader.
uniform sampler2DShadow uShadowMap;
uniform mat4 uLightViewProj;
uniform vec2 uShadowTexel;
uniform float uShadowNormalOffset;
uniform vec2 uShadowFade;       // distance from the camera where shadows start and end fading

float ShadowFactor(vec3 n, vec3 l) {
    // Offsetting the lookup along the normal (more at grazing light) keeps acne away without
    // lifting the shadow off its caster.
    float ndl = clamp(dot(n, l), 0.0, 1.0);
    vec3 p = vWorldPos + n * uShadowNormalOffset * (1.0 + 2.0 * sqrt(1.0 - ndl * ndl));
    vec4 s = uLightViewProj * vec4(p, 1.0);
    vec3 c = s.xyz / s.w * 0.5 + 0.5;
    if (c.z >= 1.0 || c.x <= 0.0 || c.y <= 0.0 || c.x >= 1.0 || c.y >= 1.0) return 1.0;
    // Four bilinear comparisons (each already a 2x2 filter) soften the edge over about 3x3 texels.
    vec2 o = uShadowTexel * 0.75;
    float shadow = 0.25 * (texture(uShadowMap, vec3(c.xy + vec2(-o.x, -o.y), c.z)) +
                           texture(uShadowMap, vec3(c.xy + vec2(o.x, -o.y), c.z)) +
                           texture(uShadowMap, vec3(c.xy + vec2(-o.x, o.y), c.z)) +
                           texture(uShadowMap, vec3(c.xy + vec2(o.x, o.y), c.z)));
    float fade = clamp((length(vWorldPos - uCameraPos) - uShadowFade.x) / max(uShadowFade.y - uShadowFade.x, 0.001), 0.0, 1.0);
    return mix(shadow, 1.0, fade);
}
