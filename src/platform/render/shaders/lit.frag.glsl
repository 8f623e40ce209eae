#version 330 core
// The lit pass's colour: texture times material and vertex colour, lit by a hemisphere ambient,
// directional lights (the first one shadowed) and point / spot lights, with Blinn-Phong highlights,
// then faded into the fog colour with distance (linear between the fog's start and end; none when
// its amount is 0), so that distant scenery melts into the sky instead of ending at an edge.
//
// Built per variant, so the fragment loop has nothing to decide at run time:
//   LIT           0: albedo plus emission only (unlit and additive materials)
//   FLAT_SHADING  1: the face normal from screen-space slopes instead of the vertex normal
//   DIR_LIGHTS    directional lights reaching the object (0 to 4)
//   LOCAL_LIGHTS  point and spot lights reaching the object (0 to 8)
//   SHADOWS       1: directional light 0 casts the shadow map onto this object
//   TEXTURED      1: the material has a main texture (0: the colours alone, as if it were white)
//   FOG           1: some of the object may lie in the fog (0: all of it nearer than where the fog
//                 starts, or no fog: the colour is left as it is)
in vec3 vWorldPos;
in vec3 vNormal;
#if TEXTURED
in vec2 vUv;
#endif
in vec4 vColor;
out vec4 fragColor;

uniform vec4 uColor;
uniform vec3 uEmission;
uniform float uSmoothness;
uniform sampler2D uTex;
uniform vec3 uCameraPos;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;

uniform vec3 uDirDirection[4];  // where the light travels
uniform vec3 uDirColor[4];

uniform vec4 uLightPos[8];      // xyz position, w = 1 / range
uniform vec3 uLightColor[8];
uniform vec3 uLightSpotDir[8];
uniform vec2 uLightCone[8];     // cosines of the outer and inner half-angles

uniform vec3 uFogColor;
uniform vec3 uFogRange;         // start distance, 1 / (end - start), largest amount (0: no fog)

vec3 Fogged(vec3 colour) {
#if FOG
    float amount = clamp((distance(uCameraPos, vWorldPos) - uFogRange.x) * uFogRange.y, 0.0, 1.0) * uFogRange.z;
    return mix(colour, uFogColor, amount);
#else
    return colour;
#endif
}

#if SHADOWS
#include "shadow.glsl"
#endif

void main() {
#if TEXTURED
    vec4 albedo = uColor * vColor * texture(uTex, vUv);
#else
    vec4 albedo = uColor * vColor;
#endif
#if !LIT
    fragColor = vec4(Fogged(albedo.rgb + uEmission), albedo.a);
#else
#if FLAT_SHADING
    // Face normal from the screen-space slope of the surface: always faces the viewer.
    vec3 n = normalize(cross(dFdy(vWorldPos), dFdx(vWorldPos)));
#else
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
#endif
    vec3 v = normalize(uCameraPos - vWorldPos);
    vec3 diffuse = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
    vec3 specular = vec3(0.0);
    float shininess = exp2(10.0 * uSmoothness + 1.0);
    float specStrength = uSmoothness * uSmoothness;
#if SHADOWS && DIR_LIGHTS > 0
    // Sampled once, in uniform control flow, rather than inside the loop for light 0 only.
    float shadow0 = ShadowFactor(n, -uDirDirection[0]);
#else
    float shadow0 = 1.0;
#endif
    for (int i = 0; i < DIR_LIGHTS; ++i) {
        vec3 l = -uDirDirection[i];
        float ndl = dot(n, l);
        if (ndl <= 0.0) continue;
        float shadow = i == 0 ? shadow0 : 1.0;
        diffuse += uDirColor[i] * ndl * shadow;
        vec3 h = normalize(l + v);
        specular += uDirColor[i] * pow(max(dot(n, h), 0.0), shininess) * specStrength * shadow;
    }
    for (int i = 0; i < LOCAL_LIGHTS; ++i) {
        vec3 d = uLightPos[i].xyz - vWorldPos;
        float dist = length(d);
        vec3 l = d / max(dist, 1e-4);
        float ndl = dot(n, l);
        if (ndl <= 0.0) continue;
        float x = dist * uLightPos[i].w;
        float fall = clamp(1.0 - x * x, 0.0, 1.0);
        float atten = fall * fall / (1.0 + 4.0 * x * x);
        atten *= smoothstep(uLightCone[i].x, uLightCone[i].y, dot(-l, uLightSpotDir[i]));
        diffuse += uLightColor[i] * ndl * atten;
        vec3 h = normalize(l + v);
        specular += uLightColor[i] * pow(max(dot(n, h), 0.0), shininess) * specStrength * atten;
    }
    fragColor = vec4(Fogged(albedo.rgb * diffuse + specular + uEmission), albedo.a);
#endif
}
