#version 330 core
// One quad per particle, stretched along the camera's right and up axes and turned by its rotation.
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aCenterSize;   // xyz world position, w size in metres
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aRotation;    // degrees
uniform mat4 uViewProj;
uniform vec3 uRight;
uniform vec3 uUp;
out vec2 vUv;
out vec4 vColor;

void main() {
    float a = radians(aRotation);
    vec2 c = vec2(aCorner.x * cos(a) - aCorner.y * sin(a), aCorner.x * sin(a) + aCorner.y * cos(a));
    vec3 world = aCenterSize.xyz + (uRight * c.x + uUp * c.y) * aCenterSize.w;
    vUv = aCorner + 0.5;
    vColor = aColor;
    gl_Position = uViewProj * vec4(world, 1.0);
}
