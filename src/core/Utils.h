#pragma once
// Process-wide switches, read and written directly.
#include <string>

namespace Tavrin {

class Utils {
public:
    // Debug override: the weapon that fills the picker's locked-weapon slot ("" = off).
    static std::string FORCE_WEAPON;
    // Debug override: a click on any weapon tile counts as a click on an owned weapon.
    static bool UNLOCK_ALL;
    // While true, firing spends no ammunition (the ammunition boost sets and clears it).
    static bool INFINITE_AMO;
};

}  // namespace Tavrin
