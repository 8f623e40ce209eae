#pragma once
// Random (version 4) UUIDs for session keys and the device key, drawn from the operating system's
// random source, not from the game's seeded generator: two devices, or two replays of one seed,
// never share a key.
#include <string>

namespace Tavrin::Mosskit {

class QXUuid {
public:
    // "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx", lower-case hex, y one of 8, 9, a, b.
    static std::string NewV4();
    static bool IsV4(const std::string& text);
};

}  // namespace Tavrin::Mosskit
