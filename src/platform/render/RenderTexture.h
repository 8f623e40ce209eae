#pragma once
// A texture a camera draws into: a colour texture with a depth-stencil buffer behind a framebuffer.
// Its GPU picture can be read back to the CPU pixels (tests, the garage's car pictures); until then
// it holds no CPU copy.
#include <cstdint>
#include <memory>

#include "platform/render/Texture.h"

namespace platform {

class RenderTexture : public Texture {
public:
    RenderTexture(int width, int height);
    ~RenderTexture() override;

    // The colour texture, made (or remade after a resize) on demand. Needs a current GL context.
    uint32_t GetGLHandle() override;
    uint32_t GetFramebuffer();
    // Copies the GPU picture into pixels() (rows bottom to top); false when there is none yet.
    bool ReadPixels();
    // A plain texture holding what was drawn last (read back now).
    std::shared_ptr<Texture> ToTexture();

private:
    bool Ensure();
    uint32_t _framebuffer = 0;
    uint32_t _depth = 0;
    int _allocatedWidth = 0;
    int _allocatedHeight = 0;
};

}  // namespace platform
