#pragma once
// Parsing the JSON files and answers that come from outside the program (templates, scenes,
// touch scripts, configuration, translations, the back end's answers) so that no malformed text
// can abort or exhaust the program: every failure of the JSON library becomes a message naming the
// source, and text nested deeper than MAX_DEPTH is refused before it is parsed, since the library's
// copies, comparisons and dumps, and our own readers, recurse once per level.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace platform {

class JsonText {
public:
    // Deeper than any file we author (a template's child is two levels below its parent), far
    // shallower than what would exhaust a stack.
    static constexpr int MAX_DEPTH = 512;

    // False with "<source>: not valid JSON (<reason>)" in `error`; `out` is left untouched then.
    static bool Parse(std::string_view text, const std::string& source, nlohmann::json& out, std::string& error);

    // How deep arrays and objects nest, counted without parsing; stops counting past `limit`
    // and gives the byte offset where that level opened in `where`.
    static int Depth(std::string_view text, int limit, size_t* where = nullptr);

    // A value for a message: scalars as written (long strings cut), containers by kind and size,
    // never the whole nested value.
    static std::string Describe(const nlohmann::json& value);
};

}  // namespace platform
