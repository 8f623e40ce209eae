/*
 * Looks words up in a fixed table built on the first call; a missing key is returned unchanged,
 * never added.
 */
#include "ui/Translations.h"

#include <map>

namespace Tavrin {

std::string Translations::Get(const std::string& key) {
    static const std::map<std::string, std::string> english = {
        {"Garage", "Garage"}, {"Victory!", "Victory!"}, {"Level", "Level"}, {"Play", "Play"}};
    auto it = english.find(key);
    return it == english.end() ? key : it->second;
}

}  // namespace Tavrin
