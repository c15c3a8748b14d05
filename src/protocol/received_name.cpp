/*
 * Lays the pattern over the received name, then puts the drive prefix in front.
 */
#include "protocol/received_name.h"

#include "protocol/frames.h"

namespace protocol {

std::string receivedFileName(std::string_view drivePrefix, std::string_view pattern,
                             std::span<const std::uint8_t, 11> nameBytes) {
    std::string form = listingFormOfReceivedName(nameBytes);
    // "*" covers one position only: "B*" turns "FILE    .TXT" into "BILE    .TXT".
    for (std::size_t p = 0; p < form.size() && p < pattern.size(); ++p) {
        if (pattern[p] != '*' && pattern[p] != '?') {
            form[p] = pattern[p];
        }
    }
    return std::string(drivePrefix) + form;
}

}  // namespace protocol
