#version 330 core
// The ring around a glyph in one pass: the glyph's coverage moved by the outline's reach in eight
// directions, each copy laid over the others as if blended one after another (1 - the product of
// what each lets through), in the vertex colour. Only the glyph's own cell is read, as a copy drawn
// on a quad of its own would; the font atlas is white, so the colour is the vertex colour alone.
in vec2 vUv;
in vec4 vColor;
flat in vec4 vGlyphCell;
flat in vec2 vOutlineReach;
uniform sampler2D uTexture;
out vec4 fragColor;

const vec2 DIRECTIONS[8] = vec2[8](vec2(-1.0, 0.0), vec2(1.0, 0.0), vec2(0.0, -1.0), vec2(0.0, 1.0),
    vec2(-0.7071, -0.7071), vec2(0.7071, -0.7071), vec2(-0.7071, 0.7071), vec2(0.7071, 0.7071));

void main() {
    float through = 1.0;
    for (int i = 0; i < 8; ++i) {
        vec2 at = vUv - DIRECTIONS[i] * vOutlineReach;
        // Sampled before the test: a lookup in non-uniform control flow has no derivatives.
        float coverage = texture(uTexture, at).a;
        bool inside = all(greaterThanEqual(at, vGlyphCell.xy)) && all(lessThan(at, vGlyphCell.zw));
        through *= 1.0 - (inside ? coverage : 0.0) * vColor.a;
    }
    fragColor = vec4(vColor.rgb, 1.0 - through);
}
