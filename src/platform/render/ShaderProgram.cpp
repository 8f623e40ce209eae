/*
 * Compiles two GLSL stages, links them and keeps the resulting program id. BuildFiles has
 * ShaderLibrary compose the two texts and passes them to Build, which stores the id only after a
 * successful link. A build that fails leaves id 0, with the reason in both `error` and the log.
 * The GL calls need a current context.
 */
#include "platform/render/ShaderProgram.h"

#include <epoxy/gl.h>

#include <vector>

#include "platform/debug/Log.h"

namespace platform {
namespace {

// Returns 0 on failure, after deleting the shader object and filling `error`; the caller does the
// logging.
GLuint Compile(GLenum stage, const char* source, const std::string& name, std::string& error) {
    GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return shader;
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // At least one zero byte is reserved, so log.data() is a terminated string even when the
    // driver reports a log length of 0.
    std::vector<char> log(static_cast<size_t>(length > 0 ? length : 1), '\0');
    glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
    glDeleteShader(shader);
    error =
        "shader \"" + name + "\" (" + (stage == GL_VERTEX_SHADER ? "vertex" : "fragment") + ") does not compile: " + log.data();
    return 0;
}

}  // namespace

bool ShaderProgram::BuildFiles(const std::string& name, std::string_view vertexFile, std::string_view fragmentFile,
    const ShaderDefines& defines, std::string& error) {
    std::string sources[2];
    std::vector<std::string> parts[2];
    const std::string_view files[2] = {vertexFile, fragmentFile};
    for (int stage = 0; stage < 2; ++stage) {
        if (!ShaderLibrary::Compose(files[stage], defines, sources[stage], error, &parts[stage])) {
            // Build, which releases the old program otherwise, is not reached on this path. The
            // name stays that of the previous build.
            Release();
            error = "shader \"" + name + "\": " + error;
            Debug::LogError(error);
            return false;
        }
    }
    if (Build(name, sources[0].c_str(), sources[1].c_str(), error)) return true;
    // The compiler's "0:12(3)" means source string 0, line 12: say which file each number is.
    std::string map;
    // The position in parts is the source number, so the map reads like " (vertex sources: 0 =
    // lit.vert.glsl; fragment sources: 0 = lit.frag.glsl)".
    for (int stage = 0; stage < 2; ++stage) {
        map += stage == 0 ? " (vertex sources:" : "; fragment sources:";
        for (size_t i = 0; i < parts[stage].size(); ++i)
            map.append(" ").append(std::to_string(i)).append(" = ").append(parts[stage][i]);
    }
    map += ")";
    error += map;
    // Build has already logged the compiler's message, so only the file list is logged here, while
    // `error` carries both.
    std::string message = "shader \"";
    message.append(name).append("\"").append(map);
    Debug::LogError(message);
    return false;
}

bool ShaderProgram::Build(const std::string& name, const char* vertexSource, const char* fragmentSource, std::string& error) {
    Release();
    _name = name;
    GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource, name, error);
    // The fragment stage is skipped when the vertex stage failed, so `error` still holds the
    // vertex message.
    GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, fragmentSource, name, error) : 0;
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        Debug::LogError(error);
        return false;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    // Attribute slots are fixed across programs, so one vertex layout serves them all.
    glBindAttribLocation(program, 0, "aPosition");
    glBindAttribLocation(program, 1, "aNormal");
    glBindAttribLocation(program, 2, "aUv");
    glBindAttribLocation(program, 3, "aColor");
    // Attribute bindings take effect at the link, so they have to be set before it.
    glLinkProgram(program);
    // GL only flags an attached shader for deletion; it goes when the program does, so both
    // outcomes of the link are covered here.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> log(static_cast<size_t>(length > 0 ? length : 1), '\0');
        glGetProgramInfoLog(program, static_cast<GLsizei>(log.size()), nullptr, log.data());
        glDeleteProgram(program);
        error = "shader \"" + name + "\" does not link: " + log.data();
        Debug::LogError(error);
        return false;
    }
    _id = program;
    return true;
}

void ShaderProgram::Release() {
    if (_id) glDeleteProgram(_id);
    _id = 0;
}

int ShaderProgram::Uniform(const char* uniformName) const { return _id ? glGetUniformLocation(_id, uniformName) : -1; }

// With id 0 this leaves no program in use.
void ShaderProgram::Use() const { glUseProgram(_id); }

}  // namespace platform
