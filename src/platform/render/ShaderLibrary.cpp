/*
 * Turns a named GLSL file into one compilable text, expanding its includes recursively, and serves
 * the sources built into the program. Both Compose overloads end in a Composer, which walks the
 * top file line by line, appends to the caller's output string and calls itself for each include;
 * the shorter overload just supplies the embedded table as the lookup. A failure travels up as
 * false with the reason in the caller's error string. Compositions are not cached; the state kept
 * between calls is the mutex-guarded set of missing names already logged.
 */
#include "platform/render/ShaderLibrary.h"

#include <algorithm>
#include <mutex>
#include <set>

#include "platform/debug/Assert.h"
#include "platform/debug/Log.h"
#include "shaders/EmbeddedShaders.h"

namespace platform {
namespace {

std::optional<std::string_view> Embedded(std::string_view file) {
    for (const embedded::ShaderFile& f : embedded::SHADER_FILES)
        if (file == f.name) return std::string_view(f.text, f.size);
    return std::nullopt;
}

// Splits off the next line (without its end); false at the end of the text.
bool NextLine(std::string_view& text, std::string_view& line) {
    if (text.empty()) return false;
    size_t end = text.find('\n');
    line = text.substr(0, end);
    // "a\nb" gives "a" then "b"; "a\n" gives only "a", with no empty line after it.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // A '\r' left by CRLF endings would hide the closing quote of an #include from the check in
    // Expand.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return true;
}

std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
}

// The directive's argument when `line` is `#<word> ...` (spaces allowed after '#'), else nothing.
std::optional<std::string_view> Directive(std::string_view line, std::string_view word) {
    line = TrimLeft(line);
    if (line.empty() || line.front() != '#') return std::nullopt;
    line = TrimLeft(line.substr(1));
    if (line.substr(0, word.size()) != word) return std::nullopt;
    std::string_view rest = line.substr(word.size());
    // The word must end here, so "#version 330" matches "version" but "#versions" does not.
    if (!rest.empty() && rest.front() != ' ' && rest.front() != '\t') return std::nullopt;
    return TrimLeft(rest);
}

struct Composer {
    const ShaderLibrary::Lookup& lookup;
    std::string& out;
    std::string& error;
    // A file's index here is its source-string number, so entries are never removed, unlike those
    // of chain.
    std::vector<std::string> files;
    std::vector<std::string> chain;  // the includes being expanded, outermost first

    int FileNumber(std::string_view file) {
        auto it = std::find(files.begin(), files.end(), file);
        if (it != files.end()) return static_cast<int>(it - files.begin());
        files.emplace_back(file);
        return static_cast<int>(files.size()) - 1;
    }

    // `defines` is non-null only for the top file; the recursive call passes null, which is how an
    // include is told apart.
    bool Expand(std::string_view file, std::string_view text, const ShaderDefines* defines) {
        const int number = FileNumber(file);
        chain.emplace_back(file);
        int lineNumber = 0;
        std::string_view line;
        while (NextLine(text, line)) {
            ++lineNumber;
            const std::string where = std::string(file) + ":" + std::to_string(lineNumber);
            if (defines) {
                // The top file: its first line is the version, and the variant's values follow it.
                if (lineNumber == 1) {
                    if (!Directive(line, "version")) {
                        error = where + ": a shader starts with its #version line";
                        return false;
                    }
                    out.append(line).append("\n");
                    for (const ShaderDefine& d : *defines)
                        out.append("#define ").append(d.name).append(" ").append(std::to_string(d.value)).append("\n");
                    out.append("#line 2 ").append(std::to_string(number)).append("\n");
                    continue;
                }
            } else if (Directive(line, "version")) {
                error = where + ": an included file has no #version line of its own";
                return false;
            }
            std::optional<std::string_view> include = Directive(line, "include");
            if (!include) {
                out.append(line).append("\n");
                continue;
            }
            std::string_view name = *include;
            while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
            if (name.size() < 2 || name.front() != '"' || name.back() != '"') {
                error = where + ": #include takes a file name in double quotes";
                return false;
            }
            name = name.substr(1, name.size() - 2);
            // Only files still being expanded count: the same file may be included twice in a row,
            // and its text is then pasted twice.
            if (std::find(chain.begin(), chain.end(), name) != chain.end()) {
                error = where + ": \"" + std::string(name) + "\" includes itself";
                return false;
            }
            // The chain counts the top file too, so with a limit of 8 an #include inside the
            // eighth nested file fails.
            if (chain.size() >= static_cast<size_t>(ShaderLibrary::MAX_INCLUDE_DEPTH)) {
                error = where + ": includes nested deeper than " + std::to_string(ShaderLibrary::MAX_INCLUDE_DEPTH);
                return false;
            }
            std::optional<std::string_view> included = lookup(name);
            if (!included) {
                error = where + ": no shader file \"" + std::string(name) + "\"";
                return false;
            }
            out.append("#line 1 ").append(std::to_string(FileNumber(name))).append("\n");
            if (!Expand(name, *included, nullptr)) return false;
            out.append("#line ").append(std::to_string(lineNumber + 1)).append(" ").append(std::to_string(number)).append("\n");
        }
        // With no lines the loop never ran, so the #version check was never reached; an empty
        // include is accepted.
        if (defines && lineNumber == 0) {
            error = std::string(file) + ": the file is empty";
            return false;
        }
        chain.pop_back();
        return true;
    }
};

}  // namespace

bool ShaderLibrary::Has(std::string_view file) { return Embedded(file).has_value(); }

std::string_view ShaderLibrary::Source(std::string_view file) {
    if (std::optional<std::string_view> text = Embedded(file)) return *text;
    static std::mutex mutex;
    static std::set<std::string, std::less<>> reported;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // insert reports true only for a new name, so each missing file is logged once, whichever
        // thread asks.
        if (reported.insert(std::string(file)).second)
            Debug::LogError("ShaderLibrary: no built-in shader file \"" + std::string(file) + "\"");
    }
    WY_ASSERT(false, "a shader file the program was built without");
    return {};
}

std::vector<std::string> ShaderLibrary::Files() {
    std::vector<std::string> names;
    for (const embedded::ShaderFile& f : embedded::SHADER_FILES) names.emplace_back(f.name);
    std::sort(names.begin(), names.end());
    return names;
}

bool ShaderLibrary::Compose(
    std::string_view file, const ShaderDefines& defines, std::string& out, std::string& error, std::vector<std::string>* files) {
    return Compose(file, defines, Lookup(Embedded), out, error, files);
}

// Views from `lookup` are read while deeper includes call it again, so their text must stay valid
// until Compose returns.
bool ShaderLibrary::Compose(std::string_view file, const ShaderDefines& defines, const Lookup& lookup, std::string& out,
    std::string& error, std::vector<std::string>* files) {
    out.clear();
    std::optional<std::string_view> text = lookup(file);
    if (!text) {
        error = "no shader file \"" + std::string(file) + "\"";
        return false;
    }
    Composer composer{lookup, out, error, {}, {}};
    bool ok = composer.Expand(file, *text, &defines);
    // Filled on a failed expansion too, with the files met so far; left untouched when the top
    // file itself is not found.
    if (files) *files = composer.files;
    if (!ok) out.clear();
    return ok;
}

}  // namespace platform
