#version 330 core
// The lit pass's vertices: world position, normal, texture coordinates and vertex colour for the
// fragment stage. Variant defines: SKINNED (1: the bones give world space and uModel is unused),
// TEXTURED (0: no texture coordinates are passed on), INSTANCED (1: one draw holds several copies
// of the mesh, each placed by its own matrices, read per copy from locations 6-12).
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 aJoints;
layout(location = 5) in vec4 aWeights;
#if INSTANCED
layout(location = 6) in mat4 aModel;
layout(location = 10) in mat3 aNormalMatrix;
#else
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
#endif
uniform mat4 uViewProj;
#if SKINNED
#include "skinning.glsl"
#endif
out vec3 vWorldPos;
out vec3 vNormal;
#if TEXTURED
out vec2 vUv;
#endif
out vec4 vColor;

void main() {
#if SKINNED
    mat4 skin = SkinMatrix(aJoints, aWeights);
    vec4 world = skin * vec4(aPosition, 1.0);
    vNormal = mat3(skin) * aNormal;
#elif INSTANCED
    vec4 world = aModel * vec4(aPosition, 1.0);
    vNormal = aNormalMatrix * aNormal;
#else
    vec4 world = uModel * vec4(aPosition, 1.0);
    vNormal = uNormalMatrix * aNormal;
#endif
    vWorldPos = world.xyz;
#if TEXTURED
    vUv = aUv;
#endif
    vColor = aColor;
    gl_Position = uViewProj * world;
}
