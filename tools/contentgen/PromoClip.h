#pragma once
// The cross-promotion box's clip, drawn in code and encoded with libavcodec: a car crushed by a
// falling press, coins bursting out, the call to play and a progress bar along the bottom.
#include <string>

namespace contentgen {

// Size, rate and length of the clip; the engine's tests check the decoded file against them.
constexpr int PROMO_WIDTH = 240;
constexpr int PROMO_HEIGHT = 360;
constexpr int PROMO_FPS = 15;
constexpr int PROMO_FRAMES = 60;
// The progress bar: the bottom PROMO_BAR_HEIGHT rows, filled from the left to
// (frame + 1) * PROMO_WIDTH / PROMO_FRAMES pixels, in PROMO_BAR_FILL over PROMO_BAR_EMPTY.
constexpr int PROMO_BAR_HEIGHT = 10;
constexpr unsigned char PROMO_BAR_FILL[3] = {255, 150, 0};
constexpr unsigned char PROMO_BAR_EMPTY[3] = {20, 20, 32};
constexpr unsigned char PROMO_BACKGROUND[3] = {30, 34, 64};

// Writes RESOURCES/CrossPromo/wreck_promo.mp4 (MPEG-4 Part 2 in MP4, no sound). Same bytes at every
// run; false with the reason.
bool GeneratePromoClip(const std::string& resourcesDir, std::string& error);

}  // namespace contentgen
