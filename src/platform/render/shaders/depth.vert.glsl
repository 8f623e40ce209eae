#version 330 core
// Position only, for the shadow map and the outline's silhouette mask. Variant define: SKINNED.
layout(location = 0) in vec3 aPosition;
layout(location = 4) in vec4 aJoints;
layout(location = 5) in vec4 aWeights;
uniform mat4 uMvp;
#if SKINNED
#include "skinning.glsl"
#endif

void main() {
    vec4 p = vec4(aPosition, 1.0);
#if SKINNED
    p = SkinMatrix(aJoints, aWeights) * p;
#endif
    gl_Position = uMvp * p;
}
