#pragma once

#include <cstdint>

namespace console {

// One key press as the PC keyboard gave it: a character, or code 0 and a scan code.
struct Key {
    std::uint8_t code = 0;
    std::uint8_t scan = 0;

    bool extended() const { return code == 0; }
    bool operator==(const Key&) const = default;
};

inline constexpr std::uint8_t kEnter = 13;
inline constexpr std::uint8_t kEscape = 0x1B;
inline constexpr std::uint8_t kBackspace = 8;

inline Key charKey(char c) {
    return Key{static_cast<std::uint8_t>(c), 0};
}
inline Key extendedKey(std::uint8_t scan) {
    return Key{0, scan};
}

}  // namespace console
