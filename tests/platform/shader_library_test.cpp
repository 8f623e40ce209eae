// The built-in shader files: composing a variant (defines after the version line, includes
// expanded, line numbers kept, broken includes refused with the file and line), and every built-in
// program and a spread of the lit variants compiling on a real offscreen GL context.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/render/LitPrograms.h"
#include "platform/render/RenderContext.h"
#include "platform/render/ShaderLibrary.h"
#include "platform/render/ShaderProgram.h"

namespace platform {
namespace {

struct Files {
    // The transparent std::less<> lets find take a string_view without building a std::string from
    // it.
    std::map<std::string, std::string, std::less<>> text;
    // The returned function captures this and hands out views into text, so the Files object must
    // outlive both the function and the views. A file not in the map gives nullopt, which keeps it
    // distinct from a file that is present but empty.
    ShaderLibrary::Lookup Lookup() const {
        return [this](std::string_view file) -> std::optional<std::string_view> {
            auto it = text.find(file);
            if (it == text.end()) return std::nullopt;
            return std::string_view(it->second);
        };
    }
};

TEST(ShaderLibraryTest, ComposesDefinesAfterTheVersionAndIncludesWithTheirLineNumbers) {
    Files files;
    files.text["main.glsl"] = "#version 330 core\nfloat a;\n#include \"part.glsl\"\nfloat b;\n";
    files.text["part.glsl"] = "// part\nfloat p;\n";
    std::string out, error;
    std::vector<std::string> parts;
    ASSERT_TRUE(ShaderLibrary::Compose("main.glsl", {{"LIGHTS", 3}, {"SKINNED", 0}}, files.Lookup(), out, error, &parts))
        << error;
    // In each #line pair the first number is the line that follows and the second is the file's
    // index in parts: 0 for main.glsl, 1 for part.glsl. The defines follow #version, which GLSL
    // requires to come first, and a define of 0 is still written out.
    EXPECT_EQ(out,
        "#version 330 core\n#define LIGHTS 3\n#define SKINNED 0\n#line 2 0\nfloat a;\n"
        "#line 1 1\n// part\nfloat p;\n#line 4 0\nfloat b;\n");
    EXPECT_EQ(parts, (std::vector<std::string>{"main.glsl", "part.glsl"}));
}

TEST(ShaderLibraryTest, RefusesBrokenIncludesNamingTheFileAndLine) {
    struct Case {
        const char* what;
        std::map<std::string, std::string, std::less<>> text;
        const char* error;
    };
    // Errors are compared whole. They name the file holding the bad line, which is the included
    // one when the fault lies there, as with a.glsl:2. An empty file has no line to name.
    const std::vector<Case> cases = {
        {"missing file", {{"m.glsl", "#version 330 core\n\n#include \"gone.glsl\"\n"}}, "m.glsl:3: no shader file \"gone.glsl\""},
        {"includes itself", {{"m.glsl", "#version 330 core\n#include \"a.glsl\"\n"}, {"a.glsl", "x\n#include \"a.glsl\"\n"}},
            "a.glsl:2: \"a.glsl\" includes itself"},
        {"no quotes", {{"m.glsl", "#version 330 core\n#include <a.glsl>\n"}},
            "m.glsl:2: #include takes a file name in double quotes"},
        {"no version", {{"m.glsl", "float a;\n"}}, "m.glsl:1: a shader starts with its #version line"},
        {"version in a part", {{"m.glsl", "#version 330 core\n#include \"a.glsl\"\n"}, {"a.glsl", "#version 330 core\n"}},
            "a.glsl:1: an included file has no #version line of its own"},
        {"empty", {{"m.glsl", ""}}, "m.glsl: the file is empty"},
    };
    for (const Case& c : cases) {
        Files files{c.text};
        // Starting with old text in out shows that a failed Compose clears it, so a caller cannot
        // compile what an earlier call left behind.
        std::string out = "stale", error;
        EXPECT_FALSE(ShaderLibrary::Compose("m.glsl", {}, files.Lookup(), out, error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_TRUE(out.empty()) << c.what;
    }
    std::string out, error;
    // Without a lookup argument, Compose searches the built-in files.
    EXPECT_FALSE(ShaderLibrary::Compose("not-built-in.glsl", {}, out, error));
    EXPECT_NE(error.find("not-built-in.glsl"), std::string::npos);
}

TEST(ShaderLibraryTest, EveryBuiltInFileIsThereAndComposes) {
    std::vector<std::string> files = ShaderLibrary::Files();
    for (const char* name : {"lit.vert.glsl", "lit.frag.glsl", "depth.vert.glsl", "solid.frag.glsl", "fullscreen.vert.glsl",
             "outline.frag.glsl", "particle.vert.glsl", "particle.frag.glsl", "interface.vert.glsl", "interface.frag.glsl",
             "glyph_outline.frag.glsl", "skinning.glsl", "shadow.glsl"})
        EXPECT_TRUE(ShaderLibrary::Has(name)) << name;
    for (const std::string& file : files) {
        ASSERT_FALSE(ShaderLibrary::Source(file).empty()) << file;
        // rfind with position 0 can match only at the start, so this tests for a leading #version.
        // Parts are skipped because Compose refuses a main file without that line.
        if (ShaderLibrary::Source(file).rfind("#version", 0) != 0) continue;  // a part for others to include
        std::string out, error;
        EXPECT_TRUE(ShaderLibrary::Compose(file, {}, out, error)) << file << ": " << error;
    }
}

// All tests of the suite share one offscreen context held in statics. SetUpTestSuite creates it
// before the first test, and SetUp checks the stored result before each one.
class ShaderCompileTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!context) context = new RenderContext();
        // A context that is already valid is kept, so running the suite again in the same process
        // does not create it twice.
        if (!context->isValid())
            contextOk = context->Create(16, 16, true, "shader tests");
        else
            contextOk = true;
    }
    // A fatal failure in SetUp makes gtest skip the test body, so no GL call is made without a
    // context. The message carries the reason from the context.
    void SetUp() override { ASSERT_TRUE(contextOk) << "no offscreen GL context: " << context->error(); }
    // The context stays open until the process ends (see the render tests).
    static RenderContext* context;
    static bool contextOk;
};
RenderContext* ShaderCompileTest::context = nullptr;
bool ShaderCompileTest::contextOk = false;

TEST_F(ShaderCompileTest, EveryBuiltInProgramBuilds) {
    struct Program {
        const char* vertex;
        const char* fragment;
        ShaderDefines defines;
    };
    // Shaders that read a define appear once for each value used, such as SKINNED 0 and 1, since
    // each value is compiled as separate source.
    const std::vector<Program> programs = {
        {"depth.vert.glsl", "solid.frag.glsl", {{"SKINNED", 0}}},
        {"depth.vert.glsl", "solid.frag.glsl", {{"SKINNED", 1}}},
        {"fullscreen.vert.glsl", "outline.frag.glsl", {}},
        {"particle.vert.glsl", "particle.frag.glsl", {}},
        {"interface.vert.glsl", "interface.frag.glsl", {{"OUTLINE", 0}}},
        {"interface.vert.glsl", "glyph_outline.frag.glsl", {{"OUTLINE", 1}}},
    };
    for (const Program& p : programs) {
        ShaderProgram program;
        std::string error;
        EXPECT_TRUE(program.BuildFiles(p.fragment, p.vertex, p.fragment, p.defines, error)) << error;
        program.Release();
    }
}

TEST_F(ShaderCompileTest, LitVariantsBuildForEveryLightCount) {
    std::vector<LitVariant> variants = LitPrograms::CommonVariants(1);
    for (int dir = 0; dir <= LitVariant::MAX_DIRECTIONAL_LIGHTS; ++dir)
        for (int local : {0, 1, LitVariant::MAX_LOCAL_LIGHTS})
            for (bool all : {false, true}) {
                LitVariant v;
                v.directionalLights = dir;
                v.localLights = local;
                // The three flags switch together, so they are tested all off and all on, not in
                // each of their eight combinations.
                v.flat = v.shadows = v.skinned = all;
                variants.push_back(v);
            }
    LitPrograms programs;
    std::string error;
    EXPECT_TRUE(programs.Prepare(variants, error)) << error;
    for (const LitVariant& v : variants) {
        LitPrograms::Program* p = programs.Get(v);
        ASSERT_NE(p, nullptr) << v.Name();
        // What the renderer sets must be there in every variant that uses it.
        EXPECT_GE(p->u.viewProj, 0) << v.Name();
        EXPECT_GE(p->u.color, 0) << v.Name();
        // GL reports location -1 for a uniform the linked program does not use. Comparing for
        // equality checks both directions: bones must be present in skinned variants and absent
        // from the rest.
        EXPECT_EQ(p->u.bones >= 0, v.skinned) << v.Name();
        // An unlit variant has no light uniforms even when its light count is above zero, so both
        // conditions are needed.
        EXPECT_EQ(p->u.lightPos >= 0, v.lit && v.localLights > 0) << v.Name();
        // Goes by the flag after Normalized and not the one set on the variant, because
        // normalizing may change it.
        EXPECT_EQ(p->u.lightViewProj >= 0, v.Normalized().shadows) << v.Name();
        // A variant without a texture samples none (the common set holds both kinds).
        EXPECT_EQ(p->u.tex >= 0, v.textured) << v.Name();
    }
    // Counts beyond what the shader holds share the largest variant rather than failing.
    LitVariant many;
    // 20 local and 9 directional lights are both over the limits, so the key must equal that of a
    // variant with the counts 4 and 8.
    many.localLights = 20;
    many.directionalLights = 9;
    EXPECT_EQ(many.Key(), (LitVariant{true, false, 4, 8, false, false}).Key());
    // Releases the programs while the shared context is still open.
    programs.Release();
}

}  // namespace
}  // namespace platform
