#pragma once
// What a component does when a reference it needs to do its work is empty: it says so, once. The
// first report for a component and field logs a warning naming the object, the component's type
// and the field; later reports of the same pair say nothing, so a check that runs every frame
// cannot flood the log. A reference that may legitimately be empty (not made yet, optional by
// design) is not reported: this is for a broken assumption, usually a template authored without it.
#include <string>
#include <string_view>

namespace platform {

class Component;

class MissingReference {
public:
    // Logs "<object> (<Type>): <field> is missing, <what is skipped>" the first time this component
    // reports this field. Returns nothing, so a void method can `return MissingReference::Report(...)`.
    static void Report(const Component& owner, std::string_view field, std::string_view skipped = {});
    // Forgets what was reported (tests start from scratch).
    static void Reset();
};

}  // namespace platform
