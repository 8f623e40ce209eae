/*
 * Works out how large a canvas is in pixels and how many of them one reference pixel takes. The
 * size comes from SetPixelSize when set, otherwise from the Screen, and feeds ScaleFor.
 */
#include "platform/ui/Canvas.h"

#include <cmath>

#include "platform/render/Screen.h"
#include "platform/scene/Reflect.h"

namespace platform {

WY_REGISTER(Canvas)

void Canvas::Reflect(TypeBuilder<Canvas>& t) {
    t.Field("referenceResolution", &Canvas::referenceResolution)
        .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
        .Field("sortingOrder", &Canvas::sortingOrder);
}

// For a 720 by 1280 reference on 1440 by 1280, the ratios 2 and 1 have logs 1 and 0; a match of
// 0.5 gives 2^0.5, about 1.41. Sizes of zero or less have no usable log and give 1.
float Canvas::ScaleFor(const Vector2& reference, float match, float width, float height) {
    if (reference.x <= 0.0f || reference.y <= 0.0f || width <= 0.0f || height <= 0.0f) return 1.0f;
    float logWidth = std::log2(width / reference.x);
    float logHeight = std::log2(height / reference.y);
    float m = std::clamp(match, 0.0f, 1.0f);
    return std::exp2(logWidth + (logHeight - logWidth) * m);
}

float Canvas::scaleFactor() const {
    Vector2 size = pixelSize();
    return ScaleFor(referenceResolution, matchWidthOrHeight, size.x, size.y);
}

Vector2 Canvas::pixelSize() const {
    if (_width > 0 && _height > 0) return Vector2(static_cast<float>(_width), static_cast<float>(_height));
    return Vector2(static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
}

void Canvas::SetPixelSize(int width, int height) {
    _width = width;
    _height = height;
}

bool Canvas::isRootCanvas() const {
    Transform* p = transform() ? transform()->parent() : nullptr;
    for (; p; p = p->parent())
        if (p->gameObject()->GetComponent<Canvas>()) return false;
    return true;
}

}  // namespace platform
