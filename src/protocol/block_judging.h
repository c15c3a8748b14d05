#pragma once

#include <cstdint>
#include <span>

#include "protocol/frames.h"

namespace protocol {

enum class BlockVerdict { Good, Repeat, Bad, Lost };

// Judges a block frame against the expected block number (0..255, after 256 has been turned
// into 0). The number is judged first; only a frame with the expected number is tested.
BlockVerdict judgeBlock(std::span<const std::uint8_t, kBlockFrameSize> frame, int expected);

}  // namespace protocol
