/*
 * Defines the switches with their starting values, all of them off.
 */
#include "core/Utils.h"

namespace Tavrin {

std::string Utils::FORCE_WEAPON = "";
bool Utils::UNLOCK_ALL = false;
bool Utils::INFINITE_AMO = false;

}  // namespace Tavrin
