#pragma once
// The root of an interface: it covers the whole screen and scales its reference resolution to it,
// blending the width and height ratios (in log space) by matchWidthOrHeight. Its children lay out
// by their RectTransforms in reference pixels. Canvases draw after the 3D world, lowest
// sortingOrder first.
#include "platform/math/Vector2.h"
#include "platform/scene/Behaviour.h"

namespace platform {

class Canvas : public Behaviour {
    WY_COMPONENT(Canvas, Behaviour)
public:
    static void Reflect(TypeBuilder<Canvas>& t);

    Vector2 referenceResolution = Vector2(720.0f, 1280.0f);
    float matchWidthOrHeight = 0.5f;  // 0 = match width, 1 = match height
    int sortingOrder = 0;

    // Screen pixels per reference pixel.
    float scaleFactor() const;
    static float ScaleFor(const Vector2& reference, float match, float width, float height);
    // The size it covers: what the renderer last drew it at, else the Screen's size.
    Vector2 pixelSize() const;
    void SetPixelSize(int width, int height);
    // True when no Canvas sits above this one (nested canvases lay out as plain elements).
    bool isRootCanvas() const;

private:
    int _width = 0;
    int _height = 0;
};

}  // namespace platform
