#pragma once
// The game's sound effects and its music, synthesised: no recordings ship with the game.
#include <string>

namespace contentgen {

// Writes the effects (16-bit mono WAV, 44.1 kHz) under RESOURCES/Sounds/Effects and the music loop
// (22.05 kHz) under RESOURCES/Sounds/Musics. Same bytes at every run; false with the reason.
bool GenerateSounds(const std::string& resourcesDir, std::string& error);

}  // namespace contentgen
