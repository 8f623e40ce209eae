#version 330 core
// White wherever the geometry covers: the outline's mask (the shadow map keeps only the depth).
out vec4 fragColor;

void main() { fragColor = vec4(1.0); }
