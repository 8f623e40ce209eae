#version 330 core
// A particle's texel times its colour; the nearly clear ones are dropped so they write nothing.
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 fragColor;

void main() {
    vec4 c = vColor * texture(uTex, vUv);
    if (c.a <= 0.002) discard;
    fragColor = c;
}
