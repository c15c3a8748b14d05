/*
 * Compares a received copy with its source, one 128-byte block at a time, and puts the differences
 * into words. judgeDelivery pads the source to whole blocks and tests for plain equality; failing
 * that, it walks the blocks both sides have and hands unequal ones to blockFindings. That looks
 * first for a block from elsewhere in the source, then for bytes moved by one place if many
 * differ, or else lists the changed bytes and their effect on the sum. The helpers keep no state;
 * a Block only points into a vector that must outlive it.
 */
#include "delivery.h"

#include <algorithm>
#include <cstdio>
#include <span>

namespace bench {

namespace {

constexpr std::size_t kBlock = 128;
constexpr std::size_t kMostBlocksShown = 6;
constexpr std::size_t kMostBytesShown = 4;

using Bytes = std::vector<std::uint8_t>;
using Block = std::span<const std::uint8_t>;

Block blockOf(const Bytes& bytes, std::size_t index) {
    // The index must name a block that exists, or bytes.size() - start would wrap round. The last
    // block may be short: of 300 bytes, index 2 starts at 256 and spans 44.
    const std::size_t start = index * kBlock;
    return Block(bytes).subspan(start, std::min(kBlock, bytes.size() - start));
}

// The additive check byte the block frame carries.
unsigned checkByte(Block block) {
    unsigned sum = 0;
    for (const auto byte : block) {
        sum += byte;
    }
    return sum & 0xFF;
}

std::string hex(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02Xh", value & 0xFF);
    return text;
}

// The single bit in which two bytes differ, or -1.
int singleBit(std::uint8_t a, std::uint8_t b) {
    const unsigned x = a ^ b;
    // x & (x - 1) clears the lowest set bit, so anything left means that two or more bits differ:
    // 41h against 43h gives 02h and bit 1, 41h against 42h gives 03h and -1.
    if (x == 0 || (x & (x - 1)) != 0) {
        return -1;
    }
    int bit = 0;
    while ((x >> bit) != 1) {
        ++bit;
    }
    return bit;
}

// A block that holds another block of the source: a block stored twice or one skipped.
std::string misplacedBlock(const Bytes& padded, Block got, std::size_t index) {
    const std::size_t blocks = padded.size() / kBlock;
    for (std::size_t j = 0; j < blocks; ++j) {
        // When the source holds the same block several times, the lowest other index is the one
        // named.
        if (j != index && std::ranges::equal(blockOf(padded, j), got)) {
            return "block " + std::to_string(index + 1) + " holds source block " +
                   std::to_string(j + 1) + " (a block stored in the wrong place)";
        }
    }
    return "";
}

// The bytes from `from` on, moved by one place: a byte inserted (a duplicate or garbage) or
// lost inside the frame, with the frame still passing its test.
std::string shiftedBytes(Block want, Block got, std::size_t from) {
    const std::size_t n = want.size();
    // Inserted: want 10 20 30 40 and got 10 99 20 30, with from 1, match on 20 30, so 99 came in
    // and 40 fell out. Without from + 1 < n a change in the last byte alone would compare empty
    // ranges and pass as a shift.
    if (from + 1 < n && std::equal(got.begin() + static_cast<long>(from) + 1, got.end(),
                                   want.begin() + static_cast<long>(from))) {
        return "bytes " + std::to_string(from + 1) + " to " + std::to_string(n - 1) +
               " moved one place later: a byte (" + hex(got[from]) + ") inserted at byte " +
               std::to_string(from) + ", the last data byte pushed out";
    }
    // Lost: want 10 20 30 40 and got 10 30 40 77, with from 1, match on 30 40. The last byte of
    // got is left out of the comparison, since it came from behind the data.
    if (from + 1 < n && std::equal(got.begin() + static_cast<long>(from), got.end() - 1,
                                   want.begin() + static_cast<long>(from) + 1)) {
        return "bytes " + std::to_string(from + 1) + " to " + std::to_string(n - 1) +
               " moved one place earlier: data byte " + std::to_string(from) +
               " lost, the check byte or trailer taken as data";
    }
    return "";
}

// The bytes from `from` to `to` moved by one place and the rest in place: a byte lost at one
// end of the run and one doubled at the other. When the two are of the same value the sum stays
// as it was.
std::string shiftedRun(Block want, Block got, std::size_t from, std::size_t to) {
    // The comparisons below reach one byte to either side of the run, so a run that touches an end
    // of the block is not looked at.
    if (to + 1 >= want.size() || from == 0) {
        return "";
    }
    const auto run = static_cast<long>(to - from + 1);
    const auto at = static_cast<long>(from);
    // Want 10 20 30 40 50 and got 10 30 40 40 50 differ at 1 and 2: got's 30 40 is want's one
    // place on, so 20 was lost and 40 doubled.
    if (std::equal(got.begin() + at, got.begin() + at + run, want.begin() + at + 1)) {
        return "bytes " + std::to_string(from + 1) + " to " + std::to_string(to + 1) +
               " moved one place earlier: a byte (" + hex(want[from]) + ") lost at byte " +
               std::to_string(from) + ", byte " + std::to_string(to + 1) + " (" +
               hex(want[to + 1]) + ") doubled";
    }
    // Want 10 20 30 40 50 and got 10 10 20 40 50: got's 10 20 is want's one place back, so 10 was
    // doubled and 30 lost.
    if (std::equal(got.begin() + at, got.begin() + at + run, want.begin() + at - 1)) {
        return "bytes " + std::to_string(from - 1) + " to " + std::to_string(to - 1) +
               " moved one place later: byte " + std::to_string(from - 1) + " (" +
               hex(want[from - 1]) + ") doubled, a byte (" + hex(want[to]) + ") lost at byte " +
               std::to_string(to);
    }
    return "";
}

// Works from the data alone, as the check byte that came with the block is not at hand; that it
// changed too is inferred from the block having been stored.
std::string sumFinding(Block want, Block got) {
    const unsigned before = checkByte(want);
    const unsigned after = checkByte(got);
    if (before == after) {
        return "the changes cancel in the additive sum (check byte " + hex(before) +
               " both ways): the check byte cannot see them";
    }
    return "the sum changed from " + hex(before) + " to " + hex(after) +
           ", so the check byte was hit by the same amount";
}

// What is wrong with one block that arrived in place but different.
std::vector<std::string> blockFindings(const Bytes& padded, Block want, Block got,
                                       std::size_t index) {
    const std::string where = "block " + std::to_string(index + 1) + ": ";
    // Tried first and reported alone: a whole block from elsewhere would otherwise show up as a
    // long list of unrelated byte changes.
    if (const auto moved = misplacedBlock(padded, got, index); !moved.empty()) {
        return {moved};
    }
    std::vector<std::size_t> differing;
    // Both blocks must have the same length, which judgeDelivery tests before it calls. It also
    // passes only unequal blocks, so differing is never empty and front and back are valid.
    for (std::size_t i = 0; i < want.size(); ++i) {
        if (want[i] != got[i]) {
            differing.push_back(i);
        }
    }
    std::vector<std::string> findings;
    if (differing.size() > kMostBytesShown) {
        auto moved = shiftedBytes(want, got, differing.front());
        if (moved.empty()) {
            moved = shiftedRun(want, got, differing.front(), differing.back());
        }
        findings.push_back(where + std::to_string(differing.size()) + " bytes differ" +
                           (moved.empty() ? "" : "; " + moved));
    } else {
        std::string bytes = where;
        std::string deltas;
        long net = 0;
        for (const auto i : differing) {
            const int bit = singleBit(want[i], got[i]);
            bytes += i == differing.front() ? "byte " : ", byte ";
            bytes += std::to_string(i) + " " + hex(want[i]) + "->" + hex(got[i]);
            bytes += bit >= 0 ? " (bit " + std::to_string(bit) + ")" : "";
            // Both bytes are promoted to int, so the difference keeps its sign: 10h to 0Dh is -3.
            const int delta = got[i] - want[i];
            deltas += (delta > 0 ? " +" : " ") + std::to_string(delta);
            net += delta;
        }
        findings.push_back(bytes);
        // The remainder of a negative number is negative in C++, hence the second step: a net of
        // -3 gives -3, then 253.
        findings.push_back(where + "what the changes add to the sum:" + deltas + " (net " +
                           std::to_string(net) + ", " + std::to_string(((net % 256) + 256) % 256) +
                           " modulo 256)");
    }
    findings.push_back(where + sumFinding(want, got));
    return findings;
}

}  // namespace

Delivery judgeDelivery(const Bytes& source, const Bytes& received, std::uint8_t fill) {
    Delivery d;
    Bytes padded = source;
    // Rounds up to whole blocks: 300 bytes become 384, 256 stay 256 and an empty source stays
    // empty.
    padded.resize((source.size() + kBlock - 1) / kBlock * kBlock, fill);
    d.blocksExpected = padded.size() / kBlock;
    // A partial block at the end counts as a block received.
    d.blocksReceived = (received.size() + kBlock - 1) / kBlock;
    if (received == padded) {
        d.kind = DeliveryKind::Identical;
        return d;
    }
    if (received.size() % kBlock != 0) {
        d.findings.push_back("size " + std::to_string(received.size()) +
                             " is not a whole number of blocks");
    }
    const std::size_t common = std::min(d.blocksReceived, d.blocksExpected);
    std::size_t shown = 0;
    std::size_t bad = 0;
    for (std::size_t i = 0; i < common; ++i) {
        const Block want = blockOf(padded, i);
        const Block got = blockOf(received, i);
        if (std::ranges::equal(want, got)) {
            continue;
        }
        ++bad;
        // A short last block counts as bad but is not described, because blockFindings needs equal
        // lengths; it then falls under the "more blocks differ" line.
        if (shown < kMostBlocksShown && got.size() == want.size()) {
            ++shown;
            for (auto& finding : blockFindings(padded, want, got, i)) {
                d.findings.push_back(std::move(finding));
            }
        }
    }
    // With 9 bad blocks of full length, 6 are described and this line tells of the other 3.
    if (bad > shown) {
        d.findings.push_back(std::to_string(bad - shown) + " more blocks differ");
    }
    // A size that is not whole blocks has already left a finding, so a prefix is whole blocks
    // only. An empty copy of a source that is not empty is a prefix of 0 blocks.
    if (bad == 0 && d.findings.empty() && d.blocksReceived < d.blocksExpected) {
        d.kind = DeliveryKind::Prefix;
        return d;
    }
    if (d.blocksReceived < d.blocksExpected) {
        d.findings.push_back("short: " + std::to_string(d.blocksReceived) + " of " +
                             std::to_string(d.blocksExpected) + " blocks");
    } else if (d.blocksReceived > d.blocksExpected) {
        d.findings.push_back("long: " + std::to_string(d.blocksReceived) + " blocks for " +
                             std::to_string(d.blocksExpected));
    }
    return d;
}

}  // namespace bench
