#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "protocol/operator.h"
#include "wire/wire_format.h"

namespace protocol {

// Watches the block frames that arrive damaged. Noise never damages a frame twice alike; a
// program on the path that changes a byte value does, every time. So when the same bytes come
// twice in a row and a known byte map explains them, the operator is told what changes, once.
class PathWatch {
  public:
    explicit PathWatch(Operator& op) : op_(op) {}

    // A frame that failed its test, and what came right behind it.
    void damaged(std::span<const std::uint8_t> frame, std::span<const std::uint8_t> after);

  private:
    Operator& op_;
    std::array<std::uint8_t, 2 * wire::kBlockFrameSize> last_{};
    std::size_t lastSize_ = 0;
    bool told_ = false;
};

}  // namespace protocol
