#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace app {

// One value sent that did not come back as itself: what came in its place (nothing: it
// vanished).
struct ChangedValue {
    std::uint8_t value = 0;
    std::vector<std::uint8_t> arrived;

    bool operator==(const ChangedValue&) const = default;
};

// What came back of the bytes sent through a loopback, value by value (pure). The bytes that
// came are laid against those sent so that as many as possible match, each sent value taking
// none to four of them: a value doubled takes both copies, a value with a byte put in front
// of it (0Ah as 0Dh 0Ah) takes that byte, and what came after the last value goes with it.
std::vector<ChangedValue> changedValues(std::span<const std::uint8_t> sent,
                                        std::span<const std::uint8_t> received);

// "0Ah as 0Dh 0Ah, 11h vanished, FFh as FFh FFh": the first `shown` of them, then how many
// more; a path that clears the top bit of every value from 80h up is named as such.
std::string changedWords(const std::vector<ChangedValue>& changed, std::size_t shown = 12);

}  // namespace app
