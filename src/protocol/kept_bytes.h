#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "wire/wire_format.h"

namespace protocol {

// The first bytes read off the line since a moment, as many as two block frames hold (one
// frame with every byte doubled), for a look at them afterwards: what a damaged frame left
// behind, what came back under a frame sent.
class KeptBytes {
  public:
    void keep(std::uint8_t byte) {
        if (size_ < bytes_.size()) {
            bytes_[size_++] = byte;
        }
    }
    void clear() { size_ = 0; }
    std::span<const std::uint8_t> bytes() const { return {bytes_.data(), size_}; }

  private:
    std::array<std::uint8_t, 2 * wire::kBlockFrameSize> bytes_{};
    std::size_t size_ = 0;
};

}  // namespace protocol
