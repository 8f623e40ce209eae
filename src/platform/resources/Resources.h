#pragma once
// Loading assets by path from the resources folder: one asset by path, a numbered series
// ("Vehicules/Cars/Car" -> Car0, Car1, ... up to the first gap) and a folder as a name -> asset map.
// Each asset type T declares
//   static std::vector<std::string> Extensions();   // tried in order, e.g. {".prefab.json"}
//   static std::shared_ptr<T> LoadFile(const std::string& file, const std::string& resourcePath, std::string& error);
// Loaded assets are cached by path and type; UnloadUnusedAssets releases those nothing holds.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/debug/Log.h"
#include "platform/resources/Asset.h"

namespace platform {

class Resources {
public:
    static void SetRoot(const std::string& directory);
    static const std::string& Root();
    // Resource paths under `prefix` (one folder name, e.g. "Mods") are looked up in `directory`
    // instead of the root: content a player adds, kept apart from what ships. An empty directory
    // removes the mount.
    static void Mount(const std::string& prefix, const std::string& directory);
    // The folder or file a resource path names, mounts applied (no extension added).
    static std::filesystem::path Locate(const std::string& resourcePath);

    // The whole content of a file; false with "<file>: cannot be opened / could not be read".
    static bool ReadFile(const std::string& file, std::string& text, std::string& error);

    // The file for a resource path and one of the extensions, or "" when there is none.
    static std::string FindFile(const std::string& resourcePath, const std::vector<std::string>& extensions);
    // Whether Load<T> would find something for the path (a cached or built-in asset, or a file),
    // without loading it.
    template <class T>
    static bool Exists(const std::string& resourcePath) {
        return Cached(resourcePath, std::type_index(typeid(T))) || !FindFile(resourcePath, T::Extensions()).empty();
    }
    // What a load says when there is no file for the path.
    static std::string NoFile(const std::string& resourcePath) { return "no file for \"" + resourcePath + "\" in " + Root(); }

    // Null when missing or broken; the reason goes to *error, or to the log when error is null.
    template <class T>
    static std::shared_ptr<T> Load(const std::string& resourcePath, std::string* error = nullptr) {
        std::type_index key(typeid(T));
        if (auto cached = Cached(resourcePath, key)) return std::static_pointer_cast<T>(cached);
        std::string file = FindFile(resourcePath, T::Extensions());
        std::string why;
        std::shared_ptr<T> asset;
        if (file.empty()) {
            why = NoFile(resourcePath);
        } else {
            asset = T::LoadFile(file, resourcePath, why);
            if (asset) {
                asset->resourcePath = resourcePath;
                asset->filePath = file;
                Store(resourcePath, key, asset);
            } else if (why.empty()) {
                why = file + ": could not be read";
            }
        }
        if (!asset) {
            if (error)
                *error = why;
            else
                Debug::LogError("Resources: " + why);
        }
        return asset;
    }

    // prefix + "0", prefix + "1", ... until the first index with no file. A file that exists but
    // fails to load is reported and leaves a null entry, so indices keep their meaning.
    template <class T>
    static std::vector<std::shared_ptr<T>> LoadSeries(const std::string& prefix, std::vector<std::string>* errors = nullptr) {
        std::vector<std::shared_ptr<T>> out;
        for (int i = 0;; ++i) {
            std::string path = prefix + std::to_string(i);
            if (FindFile(path, T::Extensions()).empty()) break;
            std::string why;
            out.push_back(Load<T>(path, &why));
            if (!out.back()) Report(why, errors);
        }
        return out;
    }

    // Every asset of type T directly in `folder`, by file name without extension, sorted by name.
    template <class T>
    static std::map<std::string, std::shared_ptr<T>> LoadFolder(
        const std::string& folder, std::vector<std::string>* errors = nullptr) {
        std::map<std::string, std::shared_ptr<T>> out;
        for (const std::string& name : NamesInFolder(folder, T::Extensions())) {
            std::string why;
            auto asset = Load<T>(folder.empty() ? name : folder + "/" + name, &why);
            if (asset)
                out[name] = asset;
            else
                Report(why, errors);
        }
        return out;
    }

    // Releases cached assets that nothing else holds. Returns how many went.
    static size_t UnloadUnusedAssets();
    // Keeps an asset for the whole run even when nothing holds it (templates referred to by objects).
    static void Pin(const std::shared_ptr<Asset>& asset);
    // An asset made in code, loadable by `path` like a file (kept for the whole run).
    template <class T>
    static void RegisterBuiltin(const std::string& path, std::shared_ptr<T> asset) {
        asset->resourcePath = path;
        asset->filePath = "(built in)";
        Store(path, std::type_index(typeid(T)), asset);
        Pin(asset);
    }
    static size_t cachedCount();
    // Every loaded asset of type T in the cache (what a renderer uploads ahead of its first frame).
    template <class T>
    static std::vector<std::shared_ptr<T>> CachedOfType() {
        std::vector<std::shared_ptr<T>> out;
        for (const auto& asset : CachedOf(std::type_index(typeid(T)))) out.push_back(std::static_pointer_cast<T>(asset));
        return out;
    }
    static void ClearCache();  // tests

private:
    static std::shared_ptr<Asset> Cached(const std::string& path, std::type_index type);
    static std::vector<std::shared_ptr<Asset>> CachedOf(std::type_index type);
    static void Store(const std::string& path, std::type_index type, std::shared_ptr<Asset> asset);
    static std::vector<std::string> NamesInFolder(const std::string& folder, const std::vector<std::string>& extensions);
    static void Report(const std::string& why, std::vector<std::string>* errors);
};

// A text file (tables, translations, configuration): the raw text.
class TextAsset : public Asset {
public:
    static std::vector<std::string> Extensions() { return {".json", ".txt"}; }
    static std::shared_ptr<TextAsset> LoadFile(const std::string& file, const std::string& resourcePath, std::string& error);
    std::string text;
};

}  // namespace platform
