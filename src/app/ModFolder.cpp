/*
 * Decides where imported content may go on disk and makes replacing it reversible. Use mounts the
 * mods folder, so it has to succeed before NumberFor and Save can reach templates by resource
 * path. A Backup is made before the new files are written, since it moves whatever stands at their
 * paths; Save then either drops it or deletes the new files and puts the old ones back.
 */
#include "app/ModFolder.h"

#include <nlohmann/json.hpp>

#include <fstream>

#include "app/ModelTemplate.h"
#include "core/ResourcesManager.h"
#include "platform/resources/Prefab.h"
#include "platform/resources/Resources.h"

namespace Tavrin::App {
namespace fs = std::filesystem;
using namespace platform;

ModFolder::Backup::Backup(std::vector<fs::path> paths) {
    std::error_code ec;
    for (fs::path& p : paths)
        if (fs::exists(p, ec)) {
            fs::path aside = p.string() + ".previous";
            // An older set-aside copy is cleared first, because a folder cannot be renamed onto
            // one that still has content.
            fs::remove_all(aside, ec);
            fs::rename(p, aside, ec);
            // Only paths that really moved are remembered, so Restore and Drop leave everything
            // else alone.
            if (!ec) _moved.push_back(p);
        }
}

void ModFolder::Backup::Restore() {
    std::error_code ec;
    for (const fs::path& p : _moved) {
        fs::remove_all(p, ec);
        fs::rename(p.string() + ".previous", p, ec);
    }
    _moved.clear();
}

void ModFolder::Backup::Drop() {
    std::error_code ec;
    for (const fs::path& p : _moved) fs::remove_all(p.string() + ".previous", ec);
    _moved.clear();
}

bool ModFolder::Save(const nlohmann::json& root, const fs::path& file, const std::string& resourcePath, ModelTemplate& writer,
    ContentCheck::Kind kind, Backup& previous, std::string& error) {
    // Each stage runs only while error is empty: a failure already met by the writer skips the
    // template and the check and goes straight to the roll-back.
    error = writer.error();
    std::error_code ec;
    if (error.empty()) {
        fs::create_directories(file.parent_path(), ec);
        std::ofstream out(file, std::ios::trunc);
        out << root.dump(1) << "\n";
        out.close();
        if (!out) error = file.string() + ": could not be written";
    }
    if (error.empty()) {
        std::vector<std::string> problems = ContentCheck::CheckUserTemplate(resourcePath, kind);
        if (!problems.empty()) error = problems.front();
    }
    if (error.empty()) {
        previous.Drop();
        return true;
    }
    for (const std::string& f : writer.written) fs::remove(f, ec);
    fs::remove_all(writer.folder(), ec);
    fs::remove(file, ec);
    previous.Restore();
    return false;
}

fs::path ModFolder::Root(const std::string& dataDir) { return fs::path(dataDir) / "mods"; }

bool ModFolder::Use(const std::string& dataDir, std::string& error) {
    fs::path root = Root(dataDir);
    if (Inside(root, Resources::Root()) || Inside(Resources::Root(), root)) {
        error = "the user content folder " + root.string() + " would share the shipped resources folder " + Resources::Root() +
            ": choose another --data-dir";
        return false;
    }
    Resources::Mount(ResourcesManager::MODS_ROOT, root.string());
    return true;
}

// Works byte by byte: "../car 1" becomes "___car_1", and a letter of two bytes in UTF-8 becomes
// two underscores. A result of underscores alone counts as nothing left.
std::string ModFolder::SafeName(const std::string& name, const std::string& fallback) {
    std::string out;
    for (char c : name) {
        if (out.size() >= MAX_NAME) break;
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        out += plain ? c : '_';
    }
    return out.find_first_not_of('_') == std::string::npos ? fallback : out;
}

bool ModFolder::Inside(const fs::path& file, const fs::path& folder) {
    std::error_code ec;
    fs::path f = fs::weakly_canonical(fs::absolute(file, ec), ec);
    fs::path d = fs::weakly_canonical(fs::absolute(folder, ec), ec);
    if (ec) return false;
    auto fi = f.begin();
    // Compared element by element, not as text, so "/a/mods2" is not inside "/a/mods"; the folder
    // itself does count as inside.
    for (auto di = d.begin(); di != d.end(); ++di, ++fi) {
        if (di->empty()) continue;  // a trailing separator
        if (fi == f.end() || *fi != *di) return false;
    }
    return true;
}

int ModFolder::NumberFor(const std::string& stem, const std::string& name, bool& replacing) {
    replacing = false;
    for (int i = 0;; ++i) {
        std::string file = Resources::FindFile(stem + std::to_string(i), Prefab::Extensions());
        if (file.empty()) return i;
        // Only the root's name is wanted: read it without building the template.
        std::string text, why;
        // A template that cannot be read or parsed still holds its number, so it is passed over
        // and not overwritten.
        if (!Resources::ReadFile(file, text, why)) continue;
        nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
        if (j.is_object() && j.contains("name") && j["name"] == name) {
            replacing = true;
            return i;
        }
    }
}

}  // namespace Tavrin::App
