#pragma once
// `wreckyard --check-content`: loads every series and folder the catalogue loads, copies each
// template once into a scratch scene, checks the object names and components the game relies on,
// and reports one line per problem (file, object, what is wrong) and a count per series.
#include <string>
#include <vector>

namespace Tavrin::App {

struct ContentReport {
    std::vector<std::string> problems;
    std::vector<std::string> counts;  // "cars: 18", ...
    bool clean() const { return problems.empty(); }
};

class ContentCheck {
public:
    enum class Kind { Car, Scenery };
    // The resources root must be set (Resources::SetRoot) before; the user content folder is
    // checked too when it is mounted.
    static ContentReport Run();
    // One template of the user content folder, as the shipped ones of its kind are checked.
    static std::vector<std::string> CheckUserTemplate(const std::string& resourcePath, Kind kind);
};

}  // namespace Tavrin::App
