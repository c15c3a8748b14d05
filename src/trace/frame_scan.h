#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace trace {

enum class FrameKind { Block, BlockCutShort, Name, EndOfBatch, Eot, Ack, Nak, Can, Stray };

// One thing a burst holds: where it begins and how many bytes it has. Bytes that make no frame
// come as one Stray run; a block frame cut short takes the rest of the burst.
struct ScannedFrame {
    FrameKind kind;
    std::size_t at;
    std::size_t size;
};

// A burst split into its frames, replies and stray bytes, in order (pure).
std::vector<ScannedFrame> scanFrames(std::span<const std::uint8_t> burst);

// Which parts of a whole block frame are wrong.
struct BlockFaults {
    bool complement = false;
    bool check = false;
    bool trailer = false;
    bool any() const { return complement || check || trailer; }
};
BlockFaults blockFaults(std::span<const std::uint8_t> frame);

// Which parts of a whole name frame are wrong.
struct NameFaults {
    bool check = false;
    bool end = false;
    bool any() const { return check || end; }
};
NameFaults nameFaults(std::span<const std::uint8_t> frame);

// The 8 + 3 name bytes of a name frame as the listing shows them: "ONE.DAT" for "ONE     DAT",
// a byte that is no printable character as "?".
std::string listingName(std::span<const std::uint8_t> nameBytes);

}  // namespace trace
