// Fuzz target: pictures (PNG) and sounds (WAV) as the resources folder loads them, from a file.
#include "FuzzSupport.h"
#include "platform/audio/AudioClip.h"
#include "platform/render/Texture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Quiet();
    std::string error;
    if (size >= 4 && data[0] == 'R' && data[1] == 'I' && data[2] == 'F' && data[3] == 'F')
        platform::AudioClip::LoadFile(fuzz::AsFile(data, size, "fuzz.wav"), "fuzz", error);
    else
        platform::Texture::LoadFile(fuzz::AsFile(data, size, "fuzz.png"), "fuzz", error);
    return 0;
}
