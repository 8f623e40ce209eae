/*
 * Makes random UUID strings and checks their form. NewV4 draws sixteen bytes from one shared
 * source, fixes the version and variant bits and prints lower-case hex with dashes; IsV4 accepts
 * just that form, so upper-case hex is refused.
 */
#include "kit/QXUuid.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <random>

namespace Tavrin::Mosskit {

std::string QXUuid::NewV4() {
    static std::mutex mutex;
    static std::random_device source;  // getrandom() on Linux
    std::array<uint8_t, 16> bytes{};
    {
        // The standard doesn't promise that one random_device can be called from several threads
        // at once, so the draws are serialised.
        std::lock_guard<std::mutex> lock(mutex);
        for (size_t i = 0; i < bytes.size(); i += 4) {
            uint32_t word = source();
            for (size_t k = 0; k < 4; ++k) bytes[i + k] = static_cast<uint8_t>(word >> (8 * k));
        }
    }
    // Only six bits are fixed: 0xff here becomes 0x4f, and in byte 8 it becomes 0xbf. They print
    // as the characters IsV4 tests at 14 and 19.
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0f) | 0x40);  // version 4
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
    static const char* HEX = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += HEX[bytes[i] >> 4];
        out += HEX[bytes[i] & 0x0f];
    }
    return out;
}

bool QXUuid::IsV4(const std::string& text) {
    if (text.size() != 36) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return text[14] == '4' && (text[19] == '8' || text[19] == '9' || text[19] == 'a' || text[19] == 'b');
}

}  // namespace Tavrin::Mosskit
