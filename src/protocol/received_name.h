#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace protocol {

inline constexpr std::size_t kReceivePatternSize = 12;

// The file name a name frame's 11 name bytes are stored under: the drive prefix, then their
// listing form with every pattern position that is neither "*" nor "?" put in its place.
std::string receivedFileName(std::string_view drivePrefix, std::string_view pattern,
                             std::span<const std::uint8_t, 11> nameBytes);

}  // namespace protocol
