#pragma once
// The interface's pictures, drawn in code: the coin, the star, the button and panel backgrounds
// (white, for tinting) and the victory screen's buyers with their speech bubbles.
#include <string>

namespace contentgen {

// Writes the PNGs under RESOURCES/UI and RESOURCES/UI-characters. Same bytes at every run; false
// with the reason.
bool GeneratePictures(const std::string& resourcesDir, std::string& error);

}  // namespace contentgen
