#pragma once
// A picture (a sprite: a texture, or a sub-rectangle of one) or, with no sprite, a flat colour.
// Filled images show a fraction of themselves: a bar growing from one side, or a pie sweeping
// about the centre. Sliced images cut the sprite in nine along its borders: the corners keep
// their size, the edges stretch along their side and the centre both ways, so one rounded picture
// makes buttons and frames of any size.
#include <memory>

#include "platform/math/Vector4.h"
#include "platform/ui/Graphic.h"

namespace platform {

class Image : public Graphic {
    WY_COMPONENT(Image, Graphic)
public:
    enum class Type { Simple = 0, Filled = 1, Sliced = 2 };
    enum class FillMethod { Horizontal = 0, Vertical = 1, Radial360 = 2 };
    // Horizontal: 0 = from the left, 1 = from the right. Vertical: 0 = from the bottom, 1 = from
    // the top. Radial360: where the sweep starts, 0 = bottom, 1 = right, 2 = top, 3 = left.
    static void Reflect(TypeBuilder<Image>& t);

    std::shared_ptr<Texture> sprite;
    // The part of the texture to show, in pixels (x, y from the bottom-left, width, height); a
    // zero width or height shows the whole texture.
    Vector4 spriteRect = Vector4(0, 0, 0, 0);
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;
    bool fillClockwise = true;
    float fillAmount = 1.0f;
    // Fits the sprite inside the rectangle, centred, at its own proportions (not for sliced images).
    bool preserveAspect = false;
    // Sliced: the borders in sprite pixels (left, bottom, right, top), measured inside spriteRect.
    Vector4 border = Vector4(0, 0, 0, 0);
    // Sliced: sprite pixels per reference pixel at the borders; 2 draws a 40-pixel border 20 wide.
    float pixelsPerUnitMultiplier = 1.0f;
    // Sliced: false leaves the middle out (frames).
    bool fillCenter = true;

    void PopulateMesh(UiMesh& mesh, const Rect& rect, const UiDrawContext& context) override;

private:
    void GetUvs(Vector2& lo, Vector2& hi) const;
    Rect DrawRect(const Rect& rect) const;
    // False (nothing drawn) when there is no sprite or no border: the caller draws it as Simple.
    bool AddSliced(UiMesh& mesh, const Rect& r, const Vector2& uvLo, const Vector2& uvHi, const Color& c) const;
    void AddRadial(UiMesh& mesh, const Rect& r, const Vector2& uvLo, const Vector2& uvHi, const Color& c, float amount) const;
};

}  // namespace platform
