#pragma once
// A linked GL program built from GLSL source strings, or from the engine's built-in shader files
// with a variant's defines (ShaderLibrary). Compile and link errors are reported with the program's
// name, the stage and the files involved, both to the caller and to the log.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/render/ShaderLibrary.h"

namespace platform {

class ShaderProgram {
public:
    ShaderProgram() = default;
    ~ShaderProgram() = default;  // the GL name dies with its context; Release() frees it earlier
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    bool Build(const std::string& name, const char* vertexSource, const char* fragmentSource, std::string& error);
    // The two built-in files (say "lit.vert.glsl" and "lit.frag.glsl"), each given the defines.
    bool BuildFiles(const std::string& name, std::string_view vertexFile, std::string_view fragmentFile,
        const ShaderDefines& defines, std::string& error);
    void Release();
    uint32_t id() const { return _id; }
    const std::string& name() const { return _name; }
    int Uniform(const char* uniformName) const;  // -1 when the program has no such (active) uniform
    void Use() const;

private:
    uint32_t _id = 0;
    std::string _name;
};

}  // namespace platform
