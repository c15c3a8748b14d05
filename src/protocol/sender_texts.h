#pragma once

#include <string_view>

namespace protocol {

// The transmit heading of row 4 for machines 1 to 3 ("Transmit file to KAL TAMBREL").
std::string_view transmitHeading(int machine);
// The partner's name after " to " on the transfer screen.
std::string_view partnerName(int machine);

}  // namespace protocol
