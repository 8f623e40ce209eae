#pragma once
// The size of the screen (the window's drawable area, or the offscreen / headless frame) in pixels.
// Screen points have their origin at the bottom-left corner, y up.
namespace platform {

class Screen {
public:
    static constexpr int DEFAULT_WIDTH = 720;
    static constexpr int DEFAULT_HEIGHT = 1280;
    static int width();
    static int height();
    static float aspect() { return height() > 0 ? static_cast<float>(width()) / static_cast<float>(height()) : 1.0f; }
    // The runner sets it when the window is made or resized.
    static void SetSize(int width, int height);
};

}  // namespace platform
