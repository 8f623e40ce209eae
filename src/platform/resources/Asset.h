#pragma once
// Base of everything loaded from the resources folder (templates, text tables, and later meshes,
// pictures and sounds). `resourcePath` is the path it was loaded by, without extension.
#include <string>

namespace platform {

class Asset {
public:
    virtual ~Asset() = default;
    std::string resourcePath;
    std::string filePath;  // the file it came from
};

}  // namespace platform
