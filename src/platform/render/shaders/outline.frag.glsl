#version 330 core
// Pixels outside the highlighted silhouette but within uRadius of it take the outline colour, with
// a soft last pixel.
uniform sampler2D uMask;
uniform vec4 uOutlineColor;
uniform float uRadius;
out vec4 fragColor;

void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
    ivec2 size = textureSize(uMask, 0);
    if (texelFetch(uMask, p, 0).r > 0.5) discard;
    int r = int(ceil(uRadius));
    float best = 1e9;
    for (int y = -r; y <= r; ++y) {
        for (int x = -r; x <= r; ++x) {
            float d2 = float(x * x + y * y);
            if (d2 >= best) continue;
            ivec2 q = clamp(p + ivec2(x, y), ivec2(0), size - 1);
            if (texelFetch(uMask, q, 0).r > 0.5) best = d2;
        }
    }
    float coverage = clamp(uRadius + 0.5 - sqrt(best), 0.0, 1.0);
    if (coverage <= 0.0) discard;
    fragColor = vec4(uOutlineColor.rgb, uOutlineColor.a * coverage);
}
