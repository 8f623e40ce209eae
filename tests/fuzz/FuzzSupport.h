#pragma once
// What every fuzz target shares: the log goes nowhere (the fuzzer's own output is what matters),
// the resources folder is an empty scratch folder so that references in an input find nothing
// outside it, and inputs that a loader reads from a file are written to one first, as the
// resources path reads them.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/debug/Log.h"
#include "platform/resources/Resources.h"

namespace fuzz {

inline const std::filesystem::path& ScratchFolder() {
    static const std::filesystem::path folder = [] {
        auto dir = std::filesystem::temp_directory_path() / ("wy-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        return dir;
    }();
    return folder;
}

inline void Quiet() {
    static const bool done = [] {
        platform::Debug::OpenFile("/dev/null");
        platform::Resources::SetRoot((ScratchFolder() / "resources").string());
        return true;
    }();
    (void)done;
}

// The input as a file named `name` in the scratch folder; its path.
inline std::string AsFile(const uint8_t* data, size_t size, const std::string& name) {
    std::string path = (ScratchFolder() / name).string();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

}  // namespace fuzz
