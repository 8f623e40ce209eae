#pragma once
// The glTF parsing library as the engine builds it: it reads through the JSON library the engine
// already links, and leaves pictures to our own texture code (never decoded or fetched by it).
// GltfLoader.cpp compiles its implementation by defining TINYGLTF_IMPLEMENTATION before this.
#include <nlohmann/json.hpp>

#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#define TINYGLTF_NO_INCLUDE_JSON
#include <tiny_gltf.h>
