/*
 * Guards the JSON library on both sides. Parse runs Depth first, a flat scan that uses no
 * recursion, and hands the text over only when the nesting stays within MAX_DEPTH; whatever the
 * library then throws becomes a message. Describe turns a parsed value back into short text for
 * such messages.
 */
#include "platform/resources/JsonText.h"

namespace platform {

int JsonText::Depth(std::string_view text, int limit, size_t* where) {
    int depth = 0, deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;  // the escaped character cannot end the string
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // With a limit of 2, "[[[" returns 3 and sets `where` to 2, the offset of the third
            // bracket.
            if (++depth > deepest) deepest = depth;
            if (deepest > limit) {
                if (where) *where = i;
                return deepest;
            }
        } else if (c == ']' || c == '}') {
            // A stray closer must not push the count below zero, or it would hide a level opened
            // later.
            if (depth > 0) --depth;
        }
    }
    return deepest;
}

bool JsonText::Parse(std::string_view text, const std::string& source, nlohmann::json& out, std::string& error) {
    size_t where = 0;
    if (Depth(text, MAX_DEPTH, &where) > MAX_DEPTH) {
        error = source + ": not valid JSON (nested deeper than " + std::to_string(MAX_DEPTH) + " levels at byte " +
            std::to_string(where) + ")";
        return false;
    }
    try {
        // A throw happens before the assignment, which is what keeps `out` untouched.
        out = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        // Parse errors, and numbers too large for any number type ("1e400").
        error = source + ": not valid JSON (" + e.what() + ")";
        return false;
    }
    return true;
}

std::string JsonText::Describe(const nlohmann::json& value) {
    constexpr size_t LONGEST = 60;
    if (value.is_array()) return "an array of " + std::to_string(value.size());
    if (value.is_object()) return "an object of " + std::to_string(value.size()) + " keys";
    // With `replace`, invalid UTF-8 in a string is substituted instead of making dump throw.
    std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (text.size() > LONGEST) text = text.substr(0, LONGEST) + "...";
    return text;
}

}  // namespace platform
