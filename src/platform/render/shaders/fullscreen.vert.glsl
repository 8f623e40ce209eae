#version 330 core
// A triangle covering the screen, from gl_VertexID alone (drawn with an empty vertex array).
void main() {
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
