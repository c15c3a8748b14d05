#pragma once

#include <string>
#include <string_view>

namespace protocol {

// The partner's name on the receiving line and the sync-loss screen, machines 1 to 4.
std::string_view receiveMachineName(int machine);
// "Receive file from " and the machine name: the receive screens' heading of row 4.
std::string receiveHeading(int machine);
// The heading of the single-file start screen, which spells machine 2 its own way.
std::string singleFileHeading(int machine);

}  // namespace protocol
