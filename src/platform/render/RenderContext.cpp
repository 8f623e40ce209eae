#include "platform/render/RenderContext.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <stb/stb_image_write.h>

#include <cstdlib>

#include "platform/render/Screen.h"
#include "platform/render/Texture.h"

namespace platform {

RenderContext::~RenderContext() { Destroy(); }

bool RenderContext::Create(int width, int height, bool offscreen, const std::string& title) {
    Destroy();
    _offscreen = offscreen;
    if (offscreen) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        _error = std::string("no video device: ") + SDL_GetError();
        return false;
    }
    _ownsVideo = true;
    // The GL driver stays loaded for the whole process: unloading it on every context's end would
    // throw away the driver's own one-time state (and make it look leaked to the sanitizers).
    static bool driverPinned = false;
    if (!driverPinned && SDL_GL_LoadLibrary(nullptr) == 0) driverPinned = true;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    Uint32 flags = SDL_WINDOW_OPENGL | (offscreen ? SDL_WINDOW_HIDDEN : (SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN));
    _window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!_window) {
        _error = std::string("no window: ") + SDL_GetError();
        Destroy();
        return false;
    }
    _context = SDL_GL_CreateContext(_window);
    if (!_context) {
        _error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
        Destroy();
        return false;
    }
    SDL_GL_MakeCurrent(_window, _context);
    if (!offscreen) SDL_GL_SetSwapInterval(1);
    int w = 0, h = 0;
    GetDrawableSize(w, h);
    return true;
}

void RenderContext::Destroy() {
    // What textures hold of this context goes with it: none gives a handle back to a later one.
    if (_context) Texture::ForgetAllGL();
    if (_context) SDL_GL_DeleteContext(_context);
    _context = nullptr;
    if (_window) SDL_DestroyWindow(_window);
    _window = nullptr;
    // The video subsystem stays up (see Create): opening it again is costly and unloads nothing.
    _ownsVideo = false;
}

void RenderContext::GetDrawableSize(int& width, int& height) const {
    width = height = 0;
    if (!_window) return;
    SDL_GL_GetDrawableSize(_window, &width, &height);
    if (width <= 0 || height <= 0) SDL_GetWindowSize(_window, &width, &height);
    Screen::SetSize(width, height);
}

void RenderContext::SwapBuffers() {
    if (_window) SDL_GL_SwapWindow(_window);
}

bool RenderContext::ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) const {
    if (!_context) return false;
    GetDrawableSize(width, height);
    if (width <= 0 || height <= 0) return false;
    rgba.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return glGetError() == GL_NO_ERROR;
}

bool RenderContext::SavePng(const std::string& path, std::string& error) const {
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    if (!ReadPixels(rgba, w, h)) {
        error = "no frame to read";
        return false;
    }
    // Opaque picture: the frame's alpha is not meant to be seen.
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    stbi_flip_vertically_on_write(1);
    if (!stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace platform
