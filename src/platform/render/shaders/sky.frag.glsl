#version 330 core
// The sky behind the scene: the camera's background colour at the horizon (so a flash of the
// background still shows), blending up into the zenith colour, with optional stars overhead.
in vec2 vNdc;
out vec4 fragColor;

uniform mat4 uInvViewProj;
uniform vec3 uCameraPos;
uniform vec4 uHorizon;
uniform vec3 uZenith;
uniform float uStars;  // 0: none, 1: a clear night

float Hash(vec3 p) {
    p = fract(p * vec3(443.897, 441.423, 437.195));
    p += dot(p, p.yzx + 19.19);
    return fract((p.x + p.y) * p.z);
}

void main() {
    vec4 far = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 ray = normalize(far.xyz / far.w - uCameraPos);
    float up = clamp(ray.y, 0.0, 1.0);
    vec3 colour = mix(uHorizon.rgb, uZenith, pow(up, 0.55));
    if (uStars > 0.0) {
        // One candidate star per cell of the direction sphere; few cells light, dimmer near the
        // horizon where the haze is.
        vec3 cell = floor(ray * 160.0);
        float h = Hash(cell);
        float star = step(1.0 - 0.04 * uStars, h) * smoothstep(0.06, 0.3, up);
        vec3 centre = normalize((cell + 0.5) / 160.0);
        // A point well inside its cell (a cell is about a third of a degree across).
        float core = smoothstep(0.999991, 0.999998, dot(ray, centre));
        colour += vec3(0.85, 0.88, 1.0) * star * core * (0.5 + 0.5 * fract(h * 37.0));
    }
    fragColor = vec4(colour, uHorizon.a);
}
