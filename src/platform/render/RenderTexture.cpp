/*
 * Gives a camera a GPU picture to draw into, making the colour texture, depth-stencil buffer and
 * framebuffer together when a handle is first asked for. Both getters go through Ensure, which
 * rebuilds all three when the wanted size differs from the allocated one. Reading back allocates
 * nothing on the GPU: it copies an existing picture into the CPU pixels, which ToTexture passes on
 * to a plain texture.
 */
#include "platform/render/RenderTexture.h"

#include <epoxy/gl.h>

#include <algorithm>

#include "platform/debug/Log.h"

namespace platform {

// No CPU copy until a read-back asks for one: the camera draws into the GPU picture.
RenderTexture::RenderTexture(int width, int height) {
    // A negative size becomes 0, which Ensure turns down before any GL object is made.
    _width = std::max(0, width);
    _height = std::max(0, height);
}

RenderTexture::~RenderTexture() {
    // The colour texture goes with the base; the framebuffer and depth buffer are this one's.
    if (!HoldsLiveGL() || !_framebuffer) return;
    GLuint fb = _framebuffer, rb = _depth;
    glDeleteFramebuffers(1, &fb);
    glDeleteRenderbuffers(1, &rb);
}

bool RenderTexture::Ensure() {
    // A new context, or ReleaseGL, dropped the handle: the old framebuffer went with it.
    if (DropStaleGL() || _glHandle == 0) _framebuffer = _depth = 0;
    if (_width <= 0 || _height <= 0) return false;
    // The usual path: a 256x128 picture still wanted at 256x128 is reused, while a new width of
    // 512 falls through to the rebuild.
    if (_framebuffer && _allocatedWidth == _width && _allocatedHeight == _height) return true;
    if (_framebuffer) {
        GLuint fb = _framebuffer, rb = _depth, tex = _glHandle;
        glDeleteFramebuffers(1, &fb);
        glDeleteRenderbuffers(1, &rb);
        glDeleteTextures(1, &tex);
    }
    GLuint tex = 0, rb = 0, fb = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, _width, _height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    GLint filter = filterMode == FilterMode::Bilinear ? GL_LINEAR : GL_NEAREST;
    // GL's default minifying filter expects mipmaps; with only level 0 allocated, the texture
    // would be incomplete when sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    GLint wrap = wrapMode == WrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glGenRenderbuffers(1, &rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    // Depth and stencil share one packed buffer, so a single attachment below serves both.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, _width, _height);
    glGenFramebuffers(1, &fb);
    glBindFramebuffer(GL_FRAMEBUFFER, fb);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, rb);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // Leaves the default framebuffer bound, so a caller must bind this one itself before drawing.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    _glHandle = tex;
    _depth = rb;
    _framebuffer = fb;
    _allocatedWidth = _width;
    _allocatedHeight = _height;
    MarkUploaded();
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        Debug::LogError("RenderTexture: framebuffer of " + std::to_string(_width) + "x" + std::to_string(_height) +
            " is incomplete (status " + std::to_string(status) + ")");
        return false;
    }
    return true;
}

uint32_t RenderTexture::GetGLHandle() {
    Ensure();
    return _glHandle;
}

uint32_t RenderTexture::GetFramebuffer() { return Ensure() ? _framebuffer : 0; }

bool RenderTexture::ReadPixels() {
    // After a resize the GPU picture still has the old size, so nothing is read until Ensure has
    // rebuilt it.
    if (!_framebuffer || _glHandle == 0 || _allocatedWidth != _width || _allocatedHeight != _height) return false;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, _framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Four bytes a pixel: 64x32 takes 8192 bytes.
    _pixels.resize(static_cast<size_t>(_width) * static_cast<size_t>(_height) * 4);
    glReadPixels(0, 0, _width, _height, GL_RGBA, GL_UNSIGNED_BYTE, _pixels.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return glGetError() == GL_NO_ERROR;
}

std::shared_ptr<Texture> RenderTexture::ToTexture() {
    auto copy = std::make_shared<Texture>(_width, _height);
    if (ReadPixels()) copy->pixels() = _pixels;
    copy->MarkModified();
    return copy;
}

}  // namespace platform
