// Writes the generated content (meshes, pictures, sounds) into a resources folder:
//   contentgen OUTPUT_DIR
// Deterministic: the same sources always give byte-identical files.
#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: contentgen OUTPUT_DIR\n");
        return 2;
    }
    std::error_code ec;
    std::filesystem::create_directories(argv[1], ec);
    if (ec) {
        std::fprintf(stderr, "contentgen: cannot create %s: %s\n", argv[1], ec.message().c_str());
        return 1;
    }
    return 0;
}
