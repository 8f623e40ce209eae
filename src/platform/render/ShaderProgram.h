#pragma once
// A linked GL program built from GLSL source strings. Compile and link errors are reported with the
// program's name and the stage, both to the caller and to the log.
#include <cstdint>
#include <string>

namespace platform {

class ShaderProgram {
public:
    ShaderProgram() = default;
    ~ShaderProgram() = default;  // the GL name dies with its context; Release() frees it earlier
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    bool Build(const std::string& name, const char* vertexSource, const char* fragmentSource, std::string& error);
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
