#pragma once
// The engine's GLSL sources, built into the program from src/platform/render/shaders (a build step
// turns the folder into a generated header), looked up by file name, and composed into what the
// compiler reads: `#include "file.glsl"` lines replaced by that file, and a variant's `#define`s
// placed right after the `#version` line. `#line` directives keep the compiler's line numbers those
// of the files, and each file is one source-string number the error message names.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One compile-time value of a shader variant: `#define name value`.
struct ShaderDefine {
    std::string name;
    int value = 0;
};
using ShaderDefines = std::vector<ShaderDefine>;

class ShaderLibrary {
public:
    static constexpr int MAX_INCLUDE_DEPTH = 8;

    static bool Has(std::string_view file);
    // The file as built in; "" (asserting in checked builds, logged once) when there is none.
    static std::string_view Source(std::string_view file);
    // Every built-in file's name, sorted.
    static std::vector<std::string> Files();

    // The source ready to compile, or false with `error` naming the file and line of a missing,
    // recursive or malformed include, or a file without a leading #version line. `files` receives
    // the file behind each source-string number of the result (0 is `file` itself).
    static bool Compose(std::string_view file, const ShaderDefines& defines, std::string& out, std::string& error,
        std::vector<std::string>* files = nullptr);
    // The same over sources the caller gives (tests use it): `lookup` yields a file's text, or
    // nothing when there is no such file.
    using Lookup = std::function<std::optional<std::string_view>(std::string_view file)>;
    static bool Compose(std::string_view file, const ShaderDefines& defines, const Lookup& lookup, std::string& out,
        std::string& error, std::vector<std::string>* files = nullptr);
};

}  // namespace platform
