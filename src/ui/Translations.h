#pragma once
// The screens' words by key. The kit's translation table will answer in the player's language;
// until it is loaded the game speaks English, and a key it does not know reads as itself.
#include <string>

namespace Tavrin {

class Translations {
public:
    static std::string Get(const std::string& key);
};

}  // namespace Tavrin
