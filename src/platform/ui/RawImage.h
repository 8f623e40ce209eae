#pragma once
// Any texture drawn as it is (a render texture of a car, a picture made at run time), through a
// window of its uv space.
#include <memory>

#include "platform/math/Vector4.h"
#include "platform/ui/Graphic.h"

namespace platform {

class RawImage : public Graphic {
    WY_COMPONENT(RawImage, Graphic)
public:
    static void Reflect(TypeBuilder<RawImage>& t);

    std::shared_ptr<Texture> texture;
    Vector4 uvRect = Vector4(0, 0, 1, 1);  // x, y, width, height in uv units

    void PopulateMesh(UiMesh& mesh, const Rect& rect, const UiDrawContext& context) override;
};

}  // namespace platform
