/*
 * Turns resource paths into files and keeps what was loaded. The Load template asks the cache
 * first, then FindFile, which checks the path and tries each extension through Locate; a
 * successful load goes into the cache by Store. Root, mounts, cache and pins live in one
 * process-wide state, so SetRoot and Mount affect later lookups but not assets already cached.
 */
#include "platform/resources/Resources.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

namespace platform {
namespace fs = std::filesystem;
namespace {
struct ResourceState {
    std::string root = "resources";
    // The type is part of the key, so one path can hold a text asset and a template side by side.
    std::map<std::pair<std::string, std::type_index>, std::shared_ptr<Asset>> cache;
    // A pin is a second reference, which keeps the use count above 1 and so keeps
    // UnloadUnusedAssets away from the asset.
    std::vector<std::shared_ptr<Asset>> pinned;
    std::map<std::string, std::string> mounts;  // prefix -> folder
};
// Built on the first call, so it is ready even for code that runs during static initialization.
ResourceState& S() {
    static ResourceState state;
    return state;
}
bool EndsWith(const std::string& s, const std::string& suffix) {
    // The size test comes first because the subtraction would wrap around for a string shorter
    // than the suffix.
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}
// Resource paths are relative and never climb out of the resources folder.
bool SafePath(const std::string& path) {
    if (path.empty() || path[0] == '/' || path.find('\\') != std::string::npos) return false;
    // Whole path parts are compared: "UI/../x" is refused, while "a..b" passes.
    for (const auto& part : fs::path(path))
        if (part == "..") return false;
    return true;
}
}  // namespace

void Resources::SetRoot(const std::string& directory) { S().root = directory; }
const std::string& Resources::Root() { return S().root; }

void Resources::Mount(const std::string& prefix, const std::string& directory) {
    if (directory.empty())
        S().mounts.erase(prefix);
    else
        S().mounts[prefix] = directory;
}

fs::path Resources::Locate(const std::string& resourcePath) {
    for (const auto& [prefix, directory] : S().mounts) {
        if (resourcePath == prefix) return fs::path(directory);
        // The character after the prefix must be a slash: with "Mods" mounted, "Mods/Cars/a"
        // becomes "Cars/a" in its directory, but "ModsExtra/a" stays under the root.
        if (resourcePath.size() > prefix.size() && resourcePath.compare(0, prefix.size(), prefix) == 0 &&
            resourcePath[prefix.size()] == '/')
            return fs::path(directory) / resourcePath.substr(prefix.size() + 1);
    }
    return fs::path(S().root) / resourcePath;
}

std::string Resources::FindFile(const std::string& resourcePath, const std::vector<std::string>& extensions) {
    if (!SafePath(resourcePath)) return "";
    for (const std::string& ext : extensions) {
        fs::path file = Locate(resourcePath + ext);
        std::error_code ec;
        // The error_code overload makes a file that cannot be examined count as absent instead of
        // throwing.
        if (fs::is_regular_file(file, ec)) return file.string();
    }
    return "";
}

std::shared_ptr<Asset> Resources::Cached(const std::string& path, std::type_index type) {
    auto it = S().cache.find({path, type});
    return it == S().cache.end() ? nullptr : it->second;
}

void Resources::Store(const std::string& path, std::type_index type, std::shared_ptr<Asset> asset) {
    S().cache[{path, type}] = std::move(asset);
}

std::vector<std::string> Resources::NamesInFolder(const std::string& folder, const std::vector<std::string>& extensions) {
    // The set sorts the names and merges duplicates: "a.json" and "a.txt" give a single "a".
    std::set<std::string> names;
    if (!folder.empty() && !SafePath(folder)) return {};
    fs::path dir = folder.empty() ? fs::path(S().root) : Locate(folder);
    std::error_code ec;
    // A folder that does not exist sets `ec`, so the loop never starts and the result is empty.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        std::string file = it->path().filename().string();
        for (const std::string& ext : extensions)
            if (EndsWith(file, ext)) {
                names.insert(file.substr(0, file.size() - ext.size()));
                break;
            }
    }
    return {names.begin(), names.end()};
}

void Resources::Report(const std::string& why, std::vector<std::string>* errors) {
    if (errors)
        errors->push_back(why);
    else
        Debug::LogError("Resources: " + why);
}

size_t Resources::UnloadUnusedAssets() {
    size_t released = 0;
    auto& cache = S().cache;
    for (auto it = cache.begin(); it != cache.end();) {
        // A count of 1 means the cache holds the last reference. Erasing an asset may free others
        // that only it held; those earlier in the map wait for the next call.
        if (it->second.use_count() == 1) {
            it = cache.erase(it);
            ++released;
        } else {
            ++it;
        }
    }
    return released;
}

void Resources::Pin(const std::shared_ptr<Asset>& asset) {
    auto& pinned = S().pinned;
    if (asset && std::find(pinned.begin(), pinned.end(), asset) == pinned.end()) pinned.push_back(asset);
}

size_t Resources::cachedCount() { return S().cache.size(); }

std::vector<std::shared_ptr<Asset>> Resources::CachedOf(std::type_index type) {
    std::vector<std::shared_ptr<Asset>> out;
    for (const auto& [key, asset] : S().cache)
        if (key.second == type && asset) out.push_back(asset);
    return out;
}

void Resources::ClearCache() {
    // Built-in assets stay: they cannot be loaded again from a file.
    auto& cache = S().cache;
    for (auto it = cache.begin(); it != cache.end();) it = it->second->filePath == "(built in)" ? std::next(it) : cache.erase(it);
    auto& pinned = S().pinned;
    // Pins on file assets must go too, or those assets would stay alive after leaving the cache.
    pinned.erase(
        std::remove_if(pinned.begin(), pinned.end(), [](const auto& a) { return a->filePath != "(built in)"; }), pinned.end());
}

bool Resources::ReadFile(const std::string& file, std::string& text, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file + ": cannot be opened";
        return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    // The input stream is tested, not `ss`: an empty file sets the fail bit on `ss` because
    // nothing was inserted, yet it is a successful read of "".
    if (in.bad()) {
        error = file + ": could not be read";
        return false;
    }
    text = ss.str();
    return true;
}

std::shared_ptr<TextAsset> TextAsset::LoadFile(const std::string& file, const std::string&, std::string& error) {
    auto asset = std::make_shared<TextAsset>();
    if (!Resources::ReadFile(file, asset->text, error)) return nullptr;
    return asset;
}

}  // namespace platform
