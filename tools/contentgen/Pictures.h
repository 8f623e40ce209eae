#pragma once
// The interface's pictures, drawn in code: the coin and the star; white pieces the game tints and
// slices (button, panel, progress bar, garage card, round button); white icons (arrows, settings,
// next, video, lock, ammunition); the victory screen's rays and glow, and its buyers with their
// speech bubbles.
#include <string>

namespace contentgen {

// Writes the PNGs under RESOURCES/UI and RESOURCES/UI-characters. Same bytes at every run; false
// with the reason.
bool GeneratePictures(const std::string& resourcesDir, std::string& error);

}  // namespace contentgen
