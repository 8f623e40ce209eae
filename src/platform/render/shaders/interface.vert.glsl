#version 330 core
// The interface's vertices, in screen pixels from the bottom-left corner. With OUTLINE 1 (the glyph
// outline program) each vertex also carries its glyph's cell in the texture and the outline's reach.
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreenSize;
out vec2 vUv;
out vec4 vColor;
#if OUTLINE
layout(location = 3) in vec4 aGlyphCell;
layout(location = 4) in vec2 aOutlineReach;
flat out vec4 vGlyphCell;
flat out vec2 vOutlineReach;
#endif

void main() {
    vUv = aUv;
    vColor = aColor;
#if OUTLINE
    vGlyphCell = aGlyphCell;
    vOutlineReach = aOutlineReach;
#endif
    gl_Position = vec4(aPosition / uScreenSize * 2.0 - 1.0, 0.0, 1.0);
}
