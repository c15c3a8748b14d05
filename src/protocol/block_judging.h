#pragma once

#include <cstdint>
#include <span>

#include "protocol/frames.h"

namespace protocol {

enum class BlockVerdict { Good, Repeat, Bad, Lost };

// Judges a block frame against the expected block number (0..255, after 256 has been turned
// into 0). Only a whole frame tells a block number: one that fails the test is Bad whatever
// number it shows, since the damage may have hit the number itself.
BlockVerdict judgeBlock(std::span<const std::uint8_t, kBlockFrameSize> frame, int expected);

}  // namespace protocol
