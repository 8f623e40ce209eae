/*
 * Builds the one shared generator on first use and returns it by reference.
 */
#include "platform/math/Random.h"

namespace platform {

RandomGenerator& Random::generator() {
    static RandomGenerator instance;
    return instance;
}

}  // namespace platform
