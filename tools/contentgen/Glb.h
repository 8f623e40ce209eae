#pragma once
// Writing a mesh as a binary glTF 2.0 file: one primitive per material slot, each with its own
// POSITION, NORMAL and TEXCOORD_0 and 32-bit indices.
#include <string>
#include <vector>

#include "Geometry.h"

namespace contentgen {

// The file's bytes. Positions and normals are mirrored into glTF's right-handed space (Z flips)
// and the triangles turned back to counter-clockwise.
std::vector<unsigned char> EncodeGlb(const MeshData& mesh);
// Adds `size` bytes to `out`.
void AppendBytes(std::vector<unsigned char>& out, const void* data, size_t size);
// A binary glTF file of a document and its buffer: the header, the JSON chunk (padded with spaces)
// and the binary chunk (padded with zeros).
std::vector<unsigned char> PackGlb(std::string json, std::vector<unsigned char> bin);
// Writes the bytes to `path`, creating its folder; false with the reason.
bool WriteFile(const std::string& path, const std::vector<unsigned char>& bytes, std::string& error);

}  // namespace contentgen
