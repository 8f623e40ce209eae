// Fuzz target: glTF meshes and whole scenes (nodes, materials, pictures), binary (.glb, when the
// input starts with its magic) or text (.gltf).
#include <cstring>

#include "FuzzSupport.h"
#include "platform/render/GltfLoader.h"
#include "platform/render/GltfScene.h"
#include "platform/render/Mesh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Quiet();
    bool binary = size >= 4 && std::memcmp(data, "glTF", 4) == 0;
    // Neighbouring buffers are looked up in an empty folder: the input is all there is.
    std::string folder = (fuzz::ScratchFolder() / "resources").string();
    std::string error;
    platform::GltfLoader::FromMemory(data, size, binary, binary ? "fuzz.glb" : "fuzz.gltf", folder, error);
    platform::GltfScene::FromMemory(data, size, binary, binary ? "fuzz.glb" : "fuzz.gltf", folder, error);
    return 0;
}
