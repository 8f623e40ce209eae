/*
 * Keeps the current pixel size in two file-local integers; a zero or negative dimension leaves
 * that dimension's previous value standing.
 */
#include "platform/render/Screen.h"

namespace platform {
namespace {
int g_width = Screen::DEFAULT_WIDTH;
int g_height = Screen::DEFAULT_HEIGHT;
}  // namespace

int Screen::width() { return g_width; }
int Screen::height() { return g_height; }
void Screen::SetSize(int width, int height) {
    if (width > 0) g_width = width;
    if (height > 0) g_height = height;
}

}  // namespace platform
