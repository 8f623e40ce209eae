#version 330 core
// A triangle covering the screen on the far plane, so that the sky fills exactly what no opaque
// surface covered (drawn after them with the depth test on). Hands its clip position on.
out vec2 vNdc;

void main() {
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2) * 2.0 - 1.0;
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
