#version 330 core
// The interface's colour: texture (a picture, or the font atlas) times the vertex colour.
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;

void main() {
    fragColor = texture(uTexture, vUv) * vColor;
}
