#pragma once
// Base of everything loaded from the resources folder (templates, text tables, and later meshes,
// pictures and sounds). `resourcePath` is the path it was loaded by, without extension.
//
// An asset type that declares `static constexpr bool LOADED_WHEN_NEEDED = true` is not loaded with
// a template that names it: the template keeps the path and its copies load it (DeferredAssets).
#include <string>

namespace platform {

class Asset {
public:
    virtual ~Asset() = default;
    std::string resourcePath;
    std::string filePath;  // the file it came from
};

template <class A>
concept LoadedWhenNeeded = requires {
    requires A::LOADED_WHEN_NEEDED;
};

}  // namespace platform
