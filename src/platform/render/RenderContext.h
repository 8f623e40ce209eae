#pragma once
// The window (or hidden offscreen surface) and its OpenGL 3.3 core context. Offscreen uses SDL's
// offscreen video driver, which gives real GL through Mesa with no display. The program and the
// picture tests both open one of these.
#include <cstdint>
#include <string>
#include <vector>

struct SDL_Window;

namespace platform {

class RenderContext {
public:
    RenderContext() = default;
    ~RenderContext();
    RenderContext(const RenderContext&) = delete;
    RenderContext& operator=(const RenderContext&) = delete;

    // False with the reason in error() when no window or GL 3.3 context can be had.
    bool Create(int width, int height, bool offscreen, const std::string& title = "Wreckyard");
    void Destroy();
    bool isValid() const { return _context != nullptr; }
    bool offscreen() const { return _offscreen; }
    const std::string& error() const { return _error; }
    SDL_Window* window() const { return _window; }

    // The drawable size in pixels (also written to Screen).
    void GetDrawableSize(int& width, int& height) const;
    void SwapBuffers();
    // Reads the back buffer's pixels (RGBA8, rows bottom to top) of the last frame drawn.
    bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) const;
    // Writes the current frame as a PNG (top row first, as picture files are).
    bool SavePng(const std::string& path, std::string& error) const;

private:
    SDL_Window* _window = nullptr;
    void* _context = nullptr;
    bool _offscreen = false;
    bool _ownsVideo = false;
    std::string _error;
};

}  // namespace platform
