#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "files/dos.h"
#include "protocol/control.h"

namespace protocol {

using BlockFrame = std::array<std::uint8_t, kBlockFrameSize>;
using NameFrame = std::array<std::uint8_t, kNameFrameSize>;

// Sum of the bytes modulo 256.
using wire::checkByte;
BlockFrame buildBlockFrame(std::uint8_t blockNumber, const files::RecordBytes& data);
// From a listing-form name, with or without a leading drive letter and colon.
NameFrame buildNameFrame(std::string_view listingName);
std::array<std::uint8_t, kEndBatchFrameSize> endOfBatchFrame();
// Bytes still to read after the first byte (and, after STX, the second); nullopt = invalid.
std::optional<int> bytesToFollow(std::uint8_t first, std::optional<std::uint8_t> second = {});
bool testBlockFrame(std::span<const std::uint8_t, kBlockFrameSize> frame);
// First 8 name bytes, ".", last 3.
std::string listingFormOfReceivedName(std::span<const std::uint8_t, kNameBytesSize> nameBytes);

}  // namespace protocol
