/*
 * Joins each damaged frame with the bytes behind it and puts the result to the byte map guess only
 * when it equals the one before.
 */
#include "protocol/path_watch.h"

#include <algorithm>

#include "wire/byte_map.h"

namespace protocol {

void PathWatch::damaged(std::span<const std::uint8_t> frame, std::span<const std::uint8_t> after) {
    if (told_) {
        return;
    }
    std::array<std::uint8_t, 2 * wire::kBlockFrameSize> arrived{};
    const std::size_t frameSize = std::min(frame.size(), arrived.size());
    // The tail gets only the room the frame left, so both copies stay within the array.
    const std::size_t afterSize = std::min(after.size(), arrived.size() - frameSize);
    std::copy_n(frame.begin(), frameSize, arrived.begin());
    std::copy_n(after.begin(), afterSize, arrived.begin() + static_cast<long>(frameSize));
    const std::size_t size = frameSize + afterSize;
    const bool again =
        size == lastSize_ &&
        std::equal(arrived.begin(), arrived.begin() + static_cast<long>(size), last_.begin());
    // Kept before the return, so a differing arrival becomes the next one's measure.
    last_ = arrived;
    lastSize_ = size;
    if (!again) {
        return;
    }
    if (const auto map = wire::byteMapGuess(std::span(arrived.data(), size))) {
        told_ = true;
        op_.bytesChanged(*map);
    }
}

}  // namespace protocol
