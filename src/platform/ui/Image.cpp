/*
 * Builds the geometry of a picture, or of a plain coloured rectangle when it has no sprite.
 * PopulateMesh works out the colour and texture coordinates and then picks one of the shapes: nine
 * slices, a single quad, a quad cut along one axis, or a radial fan. Positions and texture
 * coordinates are always cut by the same fractions, so a partial fill uncovers the picture instead
 * of squeezing it. An image that is fully transparent or filled to zero adds no vertices.
 */
#include "platform/ui/Image.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/math/Mathf.h"
#include "platform/render/Texture.h"
#include "platform/scene/Reflect.h"
#include "platform/ui/UiMesh.h"

namespace platform {

WY_REGISTER(Image)

void Image::Reflect(TypeBuilder<Image>& t) {
    t.Field("sprite", &Image::sprite)
        .Field("spriteRect", &Image::spriteRect)
        .Field("imageType", &Image::type)  // "type" names the component in templates
        .Field("fillMethod", &Image::fillMethod)
        .Field("fillOrigin", &Image::fillOrigin)
        .Field("fillClockwise", &Image::fillClockwise)
        .Field("fillAmount", &Image::fillAmount)
        .Field("preserveAspect", &Image::preserveAspect)
        .Field("border", &Image::border)
        .Field("pixelsPerUnitMultiplier", &Image::pixelsPerUnitMultiplier)
        .Field("fillCenter", &Image::fillCenter);
}

void Image::GetUvs(Vector2& lo, Vector2& hi) const {
    lo = Vector2(0, 0);
    hi = Vector2(1, 1);
    if (!sprite || sprite->width() <= 0 || sprite->height() <= 0) return;
    if (spriteRect.z <= 0.0f || spriteRect.w <= 0.0f) return;
    float w = static_cast<float>(sprite->width()), h = static_cast<float>(sprite->height());
    lo = Vector2(spriteRect.x / w, spriteRect.y / h);
    hi = Vector2((spriteRect.x + spriteRect.z) / w, (spriteRect.y + spriteRect.w) / h);
}

// Shrinks one side to the picture's proportions and keeps the centre. A square sprite in a 200 x
// 100 rectangle has aspect 1, below the rectangle's 2, so it becomes 100 x 100 with 50 free on
// each side.
Rect Image::DrawRect(const Rect& rect) const {
    if (!preserveAspect || !sprite || rect.width <= 0.0f || rect.height <= 0.0f) return rect;
    float sw = spriteRect.z > 0.0f && spriteRect.w > 0.0f ? spriteRect.z : static_cast<float>(sprite->width());
    float sh = spriteRect.z > 0.0f && spriteRect.w > 0.0f ? spriteRect.w : static_cast<float>(sprite->height());
    if (sw <= 0.0f || sh <= 0.0f) return rect;
    float aspect = sw / sh;
    Vector2 size = rect.size();
    if (size.x / size.y > aspect)
        size.x = size.y * aspect;
    else
        size.y = size.x / aspect;
    Vector2 c = rect.center();
    return Rect(c - size * 0.5f, size);
}

void Image::PopulateMesh(UiMesh& mesh, const Rect& rect, const UiDrawContext& context) {
    Color c = DrawColor(context);
    if (c.a <= 0.0f) return;
    Vector2 uvLo, uvHi;
    GetUvs(uvLo, uvHi);
    mesh.SetTexture(sprite.get());
    // AddSliced returns false before adding anything when there is no sprite or border, and the
    // image is then drawn as a plain quad. Slices cover the whole rectangle; preserveAspect
    // applies to the shapes below.
    if (type == Type::Sliced && AddSliced(mesh, rect, uvLo, uvHi, c)) return;
    Rect r = DrawRect(rect);
    if (type != Type::Filled) {
        mesh.AddQuad(r.min(), r.max(), uvLo, uvHi, c);
        return;
    }
    float amount = Mathf::Clamp01(fillAmount);
    if (amount <= 0.0f) return;
    if (fillMethod == FillMethod::Radial360) {
        AddRadial(mesh, r, uvLo, uvHi, c, amount);
        return;
    }
    Vector2 lo = r.min(), hi = r.max(), tLo = uvLo, tHi = uvHi;
    int axis = fillMethod == FillMethod::Vertical ? 1 : 0;
    // A width of 200 filled to 0.25 leaves 50. With fillOrigin 1 and full texture coordinates,
    // that is the rightmost 50, showing the texture from 0.75 to 1.
    float cut = axis == 0 ? r.width * amount : r.height * amount;
    float uvCut = (uvHi[axis] - uvLo[axis]) * amount;
    if (fillOrigin == 1) {  // from the right / the top
        lo[axis] = hi[axis] - cut;
        tLo[axis] = uvHi[axis] - uvCut;
    } else {
        hi[axis] = lo[axis] + cut;
        tHi[axis] = uvLo[axis] + uvCut;
    }
    mesh.AddQuad(lo, hi, tLo, tHi, c);
}

// Nine cells on a 4 x 4 grid of cuts. A rectangle narrower than its two borders shrinks both in
// proportion, so the corners meet instead of overlapping; cells with no area are left out.
bool Image::AddSliced(UiMesh& mesh, const Rect& r, const Vector2& uvLo, const Vector2& uvHi, const Color& c) const {
    if (!sprite || sprite->width() <= 0 || sprite->height() <= 0) return false;
    bool hasRect = spriteRect.z > 0.0f && spriteRect.w > 0.0f;
    Vector2 spriteSize = hasRect ? Vector2(spriteRect.z, spriteRect.w)
                                 : Vector2(static_cast<float>(sprite->width()), static_cast<float>(sprite->height()));
    // Per axis: the low border (left / bottom) and the high one (right / top), in sprite pixels.
    float lo[2] = {std::max(0.0f, border.x), std::max(0.0f, border.y)};
    float hi[2] = {std::max(0.0f, border.z), std::max(0.0f, border.w)};
    if (lo[0] + lo[1] + hi[0] + hi[1] <= 0.0f) return false;
    // A zero, negative or broken multiplier would blow the borders up: treat it as 1.
    float multiplier = std::isfinite(pixelsPerUnitMultiplier) && pixelsPerUnitMultiplier > 0.0f ? pixelsPerUnitMultiplier : 1.0f;
    Vector2 size(std::max(0.0f, r.width), std::max(0.0f, r.height));
    float pos[2][4], uv[2][4];
    for (int axis = 0; axis < 2; ++axis) {
        // Borders wider than the sprite itself are cut down the same way.
        float inSprite = lo[axis] + hi[axis];
        // Two borders of 15 in a sprite 20 wide are scaled by 20 / 30 to 10 each, so the cuts meet
        // in the middle and do not cross.
        float spriteFit = inSprite > spriteSize[axis] ? spriteSize[axis] / inSprite : 1.0f;
        float uvSpan = uvHi[axis] - uvLo[axis];
        uv[axis][0] = uvLo[axis];
        // The border's share of the sprite is mapped into the uv range, which may be part of a
        // larger texture. A border of 16 in a sprite 64 wide lies a quarter of the way in.
        uv[axis][1] = uvLo[axis] + uvSpan * lo[axis] * spriteFit / spriteSize[axis];
        uv[axis][2] = uvHi[axis] - uvSpan * hi[axis] * spriteFit / spriteSize[axis];
        uv[axis][3] = uvHi[axis];
        // The multiplier changes the drawn borders but not the texture cuts: at 2, a border of 16
        // sprite pixels is drawn 8 wide.
        float drawnLo = lo[axis] * spriteFit / multiplier, drawnHi = hi[axis] * spriteFit / multiplier;
        float drawn = drawnLo + drawnHi;
        // Two drawn borders of 30 in a width of 40 are scaled to 20 each, which leaves the middle
        // column empty, and the loop below skips it.
        float fit = drawn > size[axis] ? size[axis] / drawn : 1.0f;
        float start = r.min()[axis];
        pos[axis][0] = start;
        pos[axis][1] = start + drawnLo * fit;
        pos[axis][2] = start + size[axis] - drawnHi * fit;
        pos[axis][3] = start + size[axis];
    }
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            if (row == 1 && col == 1 && !fillCenter) continue;
            if (pos[0][col + 1] - pos[0][col] <= 0.0f || pos[1][row + 1] - pos[1][row] <= 0.0f) continue;
            mesh.AddQuad(Vector2(pos[0][col], pos[1][row]), Vector2(pos[0][col + 1], pos[1][row + 1]),
                Vector2(uv[0][col], uv[1][row]), Vector2(uv[0][col + 1], uv[1][row + 1]), c);
        }
    return true;
}

// The sweep is worked out in a square from -1 to 1 and stretched onto the rectangle, so a given
// fill amount always covers that fraction of the area.
void Image::AddRadial(UiMesh& mesh, const Rect& r, const Vector2& uvLo, const Vector2& uvHi, const Color& c, float amount) const {
    // Degrees counted anticlockwise from the right, indexed by fillOrigin: bottom, right, top,
    // left.
    static const float ORIGIN_ANGLES[4] = {-90.0f, 0.0f, 90.0f, 180.0f};
    float start = ORIGIN_ANGLES[std::clamp(fillOrigin, 0, 3)];
    float sign = fillClockwise ? -1.0f : 1.0f;
    float sweep = amount * 360.0f;
    std::vector<float> steps{0.0f};
    // The square's corners inside the sweep need vertices of their own, or a triangle would run
    // straight past them and cut them off. Here u is the angle from the start in the fill
    // direction: starting at the top and going clockwise, the corner at 45 gives 45 and the one at
    // 135 gives 315, so a quarter fill gets the steps 0, 45 and 90.
    for (float corner : {45.0f, 135.0f, 225.0f, 315.0f}) {
        float u = Mathf::Repeat((corner - start) * sign, 360.0f);
        if (u > 0.0f && u < sweep) steps.push_back(u);
    }
    steps.push_back(sweep);
    // The corners were tested in a fixed order, which is not the sweep's order when it starts
    // elsewhere or runs clockwise. The fan needs ascending steps.
    std::sort(steps.begin(), steps.end());
    auto add = [&](const Vector2& q) {
        // One fraction from 0 to 1 sets both position and texture coordinate, so the picture stays
        // still while the sweep moves over it.
        Vector2 f((q.x + 1.0f) * 0.5f, (q.y + 1.0f) * 0.5f);
        return mesh.AddVertex(r.min() + r.size() * f, uvLo + (uvHi - uvLo) * f, c);
    };
    auto edge = [&](float u) {
        float a = (start + sign * u) * Mathf::Deg2Rad;
        Vector2 d(std::cos(a), std::sin(a));
        // Dividing by the larger component pushes the direction from the unit circle out to the
        // square's edge: about (0.707, 0.707) at 45 degrees becomes (1, 1).
        float m = std::max(std::fabs(d.x), std::fabs(d.y));
        return d / m;
    };
    uint32_t center = add(Vector2(0, 0));
    uint32_t prev = add(edge(steps[0]));
    for (size_t i = 1; i < steps.size(); ++i) {
        // Skips a sliver when the sweep ends practically on a corner. prev stays where it was, so
        // the next triangle would still join without a gap.
        if (steps[i] - steps[i - 1] <= 1e-6f) continue;
        uint32_t next = add(edge(steps[i]));
        mesh.AddTriangle(center, prev, next);
        prev = next;
    }
}

}  // namespace platform
